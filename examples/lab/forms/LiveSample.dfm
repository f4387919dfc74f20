object LiveSampleForm: TLiveSampleForm
  Width = 348
  Height = 144
  Caption = 'Sample (live)'
  AutoSize = True
  Position = poDesktopCenter
  object InjVolumeLabel: TLabel
    Left = 10
    Top = 13
    Width = 68
    Height = 13
    Caption = 'Injection ('#181'l)'
  end
  object InjVolumeEdit: TEdit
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
  object VialBar: TTrackBar
    Left = 130
    Top = 66
    Width = 200
    Height = 32
    TabOrder = 2
    Frequency = 10
    Max = 100
    Min = 1
    Position = 1
  end
  object Spacer: TBevel
    Left = 330
    Top = 106
    Width = 10
    Height = 10
    Shape = bsSpacer
  end
  object InjVolumeCtrl: TVXObjCtrl
    VXObjPath = '/run1/SMP:Standard 2'
    VXObjPropName = 'InjVolume'
    WinCtrl = InjVolumeEdit
    WinCtrlPropName = 'Text'
    UserCoef = 1000.0
    NumDec = 1
  end
  object VialEditCtrl: TVXObjCtrl
    VXObjPath = '/run1/SMP:Standard 2'
    VXObjPropName = 'Vial'
    WinCtrl = VialEdit
    WinCtrlPropName = 'Text'
  end
  object VialBarCtrl: TVXObjCtrl
    VXObjPath = '/run1/SMP:Standard 2'
    VXObjPropName = 'Vial'
    WinCtrl = VialBar
    WinCtrlPropName = 'Position'
  end
end
