object DemoForm: TDemoForm
  Left = 100
  Top = 80
  Caption = 'Sample ''A'''
  OnCreate = FormCreate
  object TopPanel: TPanel
    Width = 312
    Align = alTop
    TabOrder = 0
    object NameLabel: TLabel
      Left = 8
      Top = 12
      Width = 35
      Height = 13
      Font.Style = [fsBold]
      ParentFont = False
      Caption = '&Name'
      FocusControl = NameEdit
    end
    object NameEdit: TEdit
      Left = 56
      Top = 8
      Width = 150
      TabOrder = 0
      Text = 'Caf'#233
    end
  end
  object Vials: TListBox
    Left = 8
    Top = 48
    Width = 120
    Height = 80
    TabOrder = 1
    Items.Strings = (
      'Vial 1'
      'Vial 2')
  end
  object Blank: TCheckBox
    Left = 140
    Top = 48
    TabOrder = 2
    Caption = 'Blank run'
    Checked = True
    State = cbChecked
  end
  object OkBtn: TButton
    Left = 232
    Top = 176
    OnClick = OkClick
    TabOrder = 3
    Caption = 'OK'
    Default = True
  end
  object Poll: TTimer
    Enabled = False
    Interval = 250
  end
  object ListMenu: TPopupMenu
    object ClearItem: TMenuItem
      Caption = '&Clear'
    end
  end
end
