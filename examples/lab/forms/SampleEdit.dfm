object SampleEditForm: TSampleEditForm
  Width = 348
  Height = 305
  OnKeyDown = FormKeyDown
  OnKeyPress = FormKeyPress
  Caption = 'Sample'
  OnActivate = FormActivate
  OnClose = FormClose
  OnCreate = FormCreate
  object SampleNameLabel: TLabel
    Left = 10
    Top = 13
    Width = 32
    Height = 13
    Caption = 'Name'
  end
  object SampleNameEdit: TEdit
    Left = 130
    Top = 10
    Width = 200
    TabOrder = 0
  end
  object VialLabel: TLabel
    Left = 10
    Top = 41
    Width = 20
    Height = 13
    Caption = 'Vial'
  end
  object VialEdit: TEdit
    Left = 130
    Top = 38
    Width = 200
    TabOrder = 1
  end
  object InjVolumeLabel: TLabel
    Left = 10
    Top = 69
    Width = 68
    Height = 13
    Caption = 'Injection ('#181'l)'
  end
  object InjVolumeEdit: TEdit
    Left = 130
    Top = 66
    Width = 200
    TabOrder = 2
  end
  object KindLabel: TLabel
    Left = 10
    Top = 97
    Width = 24
    Height = 13
    Caption = 'Kind'
  end
  object KindEdit: TComboBox
    Left = 130
    Top = 94
    Width = 200
    TabOrder = 3
    Style = csDropDownList
  end
  object MethodFileLabel: TLabel
    Left = 10
    Top = 125
    Width = 41
    Height = 13
    Caption = 'Method'
  end
  object MethodFileEdit: TBtnEdit
    Tag = 4
    Left = 130
    Top = 122
    Width = 200
    TabOrder = 4
    EmptyAllowed = True
  end
  object AcquiredLabel: TLabel
    Left = 10
    Top = 153
    Width = 47
    Height = 13
    Caption = 'Acquired'
  end
  object AcquiredEdit: TEdit
    Left = 130
    Top = 150
    Width = 200
    TabOrder = 5
  end
  object DilutionLabel: TLabel
    Left = 10
    Top = 181
    Width = 42
    Height = 13
    Caption = 'Dilution'
  end
  object DilutionEdit: TEdit
    Left = 130
    Top = 178
    Width = 200
    TabOrder = 6
  end
  object AmountLabel: TLabel
    Left = 10
    Top = 209
    Width = 42
    Height = 13
    Caption = 'Amount'
  end
  object AmountEdit: TEdit
    Left = 130
    Top = 206
    Width = 200
    TabOrder = 7
  end
  object OKBtn: TButton
    Left = 50
    Top = 242
    TabOrder = 8
    Caption = 'OK'
    Default = True
    ModalResult = 1
  end
  object CancelBtn: TButton
    Left = 131
    Top = 242
    TabOrder = 9
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
  end
  object ParamBtn: TButton
    Left = 212
    Top = 242
    Width = 118
    TabOrder = 10
    Caption = '&Parameters'
  end
  object Spacer: TBevel
    Left = 330
    Top = 267
    Width = 10
    Height = 10
    Shape = bsSpacer
  end
end
