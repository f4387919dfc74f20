object MethodEditForm: TMethodEditForm
  Width = 348
  Height = 319
  OnKeyDown = FormKeyDown
  OnKeyPress = FormKeyPress
  Caption = 'Method'
  OnActivate = FormActivate
  OnClose = FormClose
  OnCreate = FormCreate
  object MethodNameLabel: TLabel
    Left = 10
    Top = 13
    Width = 32
    Height = 13
    Caption = 'Name'
  end
  object MethodNameEdit: TEdit
    Left = 130
    Top = 10
    Width = 200
    TabOrder = 0
  end
  object FlowRateLabel: TLabel
    Left = 10
    Top = 41
    Width = 50
    Height = 13
    Caption = 'Flow rate'
  end
  object FlowRateEdit: TEdit
    Left = 130
    Top = 38
    Width = 200
    TabOrder = 1
  end
  object TemperatureLabel: TLabel
    Left = 10
    Top = 69
    Width = 68
    Height = 13
    Caption = 'Temperature'
  end
  object TemperatureEdit: TEdit
    Left = 130
    Top = 66
    Width = 200
    TabOrder = 2
  end
  object DetectorLabel: TLabel
    Left = 10
    Top = 97
    Width = 47
    Height = 13
    Caption = 'Detector'
  end
  object DetectorEdit: TComboBox
    Left = 130
    Top = 94
    Width = 200
    TabOrder = 3
    Style = csDropDownList
  end
  object ChannelsLabel: TLabel
    Left = 10
    Top = 125
    Width = 50
    Height = 13
    Caption = 'Channels'
  end
  object ChannelsEdit: TBtnEdit
    Tag = 4
    Left = 130
    Top = 122
    Width = 200
    TabOrder = 4
    EmptyAllowed = True
  end
  object RunTimeLabel: TLabel
    Left = 10
    Top = 153
    Width = 48
    Height = 13
    Caption = 'Run time'
  end
  object RunTimeEdit: TEdit
    Left = 130
    Top = 150
    Width = 200
    TabOrder = 5
  end
  object NoteLabel: TLabel
    Left = 10
    Top = 181
    Width = 26
    Height = 13
    Caption = 'Note'
  end
  object NoteEdit: TMemo
    Left = 130
    Top = 178
    Width = 200
    Height = 63
    TabOrder = 6
  end
  object OKBtn: TButton
    Left = 50
    Top = 256
    TabOrder = 7
    Caption = 'OK'
    Default = True
    ModalResult = 1
  end
  object CancelBtn: TButton
    Left = 131
    Top = 256
    TabOrder = 8
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
  end
  object ParamBtn: TButton
    Left = 212
    Top = 256
    Width = 118
    TabOrder = 9
    Caption = '&Parameters'
  end
  object Spacer: TBevel
    Left = 330
    Top = 281
    Width = 10
    Height = 10
    Shape = bsSpacer
  end
end
