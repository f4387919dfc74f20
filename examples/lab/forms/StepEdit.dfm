object StepEditForm: TStepEditForm
  Width = 348
  Height = 193
  OnKeyDown = FormKeyDown
  OnKeyPress = FormKeyPress
  Caption = 'Step'
  OnActivate = FormActivate
  OnClose = FormClose
  OnCreate = FormCreate
  object StepTimeLabel: TLabel
    Left = 10
    Top = 13
    Width = 58
    Height = 13
    Caption = 'Time (min)'
  end
  object StepTimeEdit: TEdit
    Left = 130
    Top = 10
    Width = 200
    TabOrder = 0
  end
  object PercentBLabel: TLabel
    Left = 10
    Top = 41
    Width = 18
    Height = 13
    Caption = '%B'
  end
  object PercentBEdit: TEdit
    Left = 130
    Top = 38
    Width = 200
    TabOrder = 1
  end
  object FlowLabel: TLabel
    Left = 10
    Top = 69
    Width = 25
    Height = 13
    Caption = 'Flow'
  end
  object FlowEdit: TEdit
    Left = 130
    Top = 66
    Width = 200
    TabOrder = 2
  end
  object CurveLabel: TLabel
    Left = 10
    Top = 97
    Width = 32
    Height = 13
    Caption = 'Curve'
  end
  object CurveEdit: TEdit
    Left = 130
    Top = 94
    Width = 200
    TabOrder = 3
  end
  object OKBtn: TButton
    Left = 50
    Top = 130
    TabOrder = 4
    Caption = 'OK'
    Default = True
    ModalResult = 1
  end
  object CancelBtn: TButton
    Left = 131
    Top = 130
    TabOrder = 5
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
  end
  object ParamBtn: TButton
    Left = 212
    Top = 130
    Width = 118
    TabOrder = 6
    Caption = '&Parameters'
  end
  object Spacer: TBevel
    Left = 330
    Top = 155
    Width = 10
    Height = 10
    Shape = bsSpacer
  end
end
