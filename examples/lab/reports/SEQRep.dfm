object SEQRep: TVXReportForm
  Left = 193
  Top = 120
  Width = 608
  Height = 375
  Caption = 'Report'
  HorzRange = 794
  VertRange = 1123
  object Report: TAlReport
    LeftMarginMM = 10
    RightMarginMM = 10
    ReportTitle = 'Sequence'
  end
  object PageHeadBand: TAlBand
    Width = 794
    Height = 21
    TabOrder = 0
    BandType = alr_PageHeader
    object VersionLabel: TAlLabel
      Left = 24
      Top = 2
      Width = 80
      Height = 13
      TabOrder = 0
    end
    object CaptionLabel: TAlLabel
      Left = 150
      Top = 1
      Width = 200
      Height = 13
      TabOrder = 1
      Caption = 'Sequence report'
      Alignment = taLeftJustify
    end
    object TimeField: TAlSysField
      Left = 450
      Top = 2
      Width = 60
      Height = 13
      TabOrder = 2
    end
    object DateField: TAlSysField
      Left = 370
      Top = 1
      Width = 70
      Height = 13
      TabOrder = 3
      Caption = '#tt.mm.jjjj#'
      DataType = alr_Date
    end
    object PageField: TAlSysField
      Left = 320
      Width = 40
      Height = 13
      TabOrder = 4
      Caption = '#Page#'
      DataType = alr_PageNum
    end
  end
  object HeadBand: TAlBand
    Top = 21
    Width = 794
    Height = 60
    TabOrder = 1
    object SequenceNameHeadLabel: TAlLabel
      Left = 24
      Top = 16
      Width = 120
      Height = 13
      TabOrder = 0
      Caption = 'Sequence Name'
      Alignment = taLeftJustify
    end
    object SequenceName_Head: TAlField
      Left = 150
      Top = 16
      Width = 240
      Height = 14
      TabOrder = 1
      Caption = 'SequenceName_Head'
      Alignment = taLeftJustify
    end
    object OperatorHeadLabel: TAlLabel
      Left = 24
      Top = 31
      Width = 120
      Height = 13
      TabOrder = 2
      Caption = 'Operator'
      Alignment = taLeftJustify
    end
    object Operator_Head: TAlField
      Left = 150
      Top = 31
      Width = 240
      Height = 14
      TabOrder = 3
      Caption = 'Operator_Head'
      Alignment = taLeftJustify
    end
    object InjectionsPerVialHeadLabel: TAlLabel
      Left = 24
      Top = 46
      Width = 120
      Height = 13
      TabOrder = 4
      Caption = 'Injections Per Vial'
      Alignment = taLeftJustify
    end
    object InjectionsPerVial_Head: TAlField
      Left = 150
      Top = 46
      Width = 240
      Height = 14
      TabOrder = 5
      Caption = 'InjectionsPerVial_Head'
      Alignment = taLeftJustify
    end
  end
  object DetailHeadBand: TAlBand
    Top = 81
    Width = 794
    Height = 32
    TabOrder = 2
    BandType = alr_DetailHeader
    object SampleNameDetailLabel: TAlLabel
      Left = 24
      Top = 15
      Width = 120
      Height = 13
      TabOrder = 0
      Caption = 'Sample Name'
      Alignment = taLeftJustify
    end
    object VialDetailLabel: TAlLabel
      Left = 144
      Top = 15
      Width = 50
      Height = 13
      TabOrder = 1
      Caption = 'Vial'
      Alignment = taLeftJustify
    end
    object InjVolumeDetailLabel: TAlLabel
      Left = 194
      Top = 15
      Width = 90
      Height = 13
      TabOrder = 2
      Caption = 'Inj Volume'
      Alignment = taLeftJustify
    end
    object KindDetailLabel: TAlLabel
      Left = 284
      Top = 15
      Width = 100
      Height = 13
      TabOrder = 3
      Caption = 'Kind'
      Alignment = taLeftJustify
    end
    object MethodFileDetailLabel: TAlLabel
      Left = 384
      Top = 15
      Width = 120
      Height = 13
      TabOrder = 4
      Caption = 'Method File'
      Alignment = taLeftJustify
    end
  end
  object DetailBand: TAlBand
    Top = 113
    Width = 794
    Height = 26
    TabOrder = 3
    BandType = alr_Detail
    object SampleName: TAlField
      Left = 24
      Top = 5
      Width = 120
      Height = 19
      TabOrder = 0
      Caption = 'SampleName'
      Alignment = taLeftJustify
    end
    object Vial: TAlField
      Left = 144
      Top = 5
      Width = 50
      Height = 19
      TabOrder = 1
      Caption = 'Vial'
      Alignment = taLeftJustify
    end
    object InjVolume: TAlField
      Left = 194
      Top = 5
      Width = 90
      Height = 19
      TabOrder = 2
      Caption = 'InjVolume'
      Alignment = taLeftJustify
    end
    object Kind: TAlField
      Left = 284
      Top = 5
      Width = 100
      Height = 19
      TabOrder = 3
      Caption = 'Kind'
      Alignment = taLeftJustify
    end
    object MethodFile: TAlField
      Left = 384
      Top = 5
      Width = 120
      Height = 19
      TabOrder = 4
      Caption = 'MethodFile'
      Alignment = taLeftJustify
    end
  end
  object DetailFoot: TAlBand
    Top = 139
    Width = 794
    Height = 32
    TabOrder = 4
    BandType = alr_DetailFooter
  end
  object SubClasser: TSubClasser
    SubClassMode = smOn
    NoShiftKeys = True
  end
end
