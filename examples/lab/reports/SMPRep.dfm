object SMPRep: TForm
  Width = 802
  Height = 548
  Caption = 'Sample list'
  object Report: TAlReport
    LeftMarginMM = 10
    RightMarginMM = 10
    ReportTitle = 'Sample list'
  end
  object TitleBand: TAlBand
    Width = 794
    Height = 90
    TabOrder = 0
    object Heading: TAlLabel
      Top = 8
      Width = 640
      Height = 30
      Font.Height = -24
      Font.Size = 18
      Font.Style = [fsBold]
      ParentFont = False
      TabOrder = 0
      Caption = 'Sample list'
    end
    object SeqLabel: TAlLabel
      Top = 50
      Width = 90
      Height = 18
      TabOrder = 1
      Caption = 'Sequence:'
      Alignment = taLeftJustify
    end
    object SequenceName: TAlField
      Left = 90
      Top = 50
      Width = 200
      Height = 18
      TabOrder = 2
      Alignment = taLeftJustify
    end
    object OpLabel: TAlLabel
      Left = 320
      Top = 50
      Width = 80
      Height = 18
      TabOrder = 3
      Caption = 'Operator:'
      Alignment = taLeftJustify
    end
    object Operator: TAlField
      Left = 400
      Top = 50
      Width = 200
      Height = 18
      TabOrder = 4
      Alignment = taLeftJustify
    end
    object Logo: tAlImage
      Left = 654
      Top = 4
      Width = 60
      Height = 60
      TabOrder = 5
      Picture.Data = {
        89504E470D0A1A0A0000000D4948445200000030000000300802000000D8606E
        D000000006624B474400FF00FF00FFA0BDA79300000349494441545885ED984B
        4F1A5114C7FFE3088E511B69754C6B482B541EA21B5DE9423784B89087262EFC
        242EDBEE49FC027E04171288C6A80B4D74D91D8AD4E2A33B7CD02E60880ED2C5
        656E4718E7D599C4369E05397386C9FDE5FCCF9F7B1906F88CE7146D269E71B9
        38CB396898018AC7039673D03003B4B8386239070DC3401CD71E0E7B3A3BDBED
        A08109A040A0CFE9647DBE3776D0C0045028D40F2014E26D80014C008D8CF4D3
        4F3BC2448778487DB223FE71C938AE7D68C805C0E371719C2D4633061408F4B1
        2C03806519BFDF16A31903928F8E4DAA1903929BCB26A319ED102FCB9F05D073
        928C5A8C84C7E3B263473300442D468265193B76340340AD4363876A0680A8AD
        EEEE6A1290AEB91E18E8B20588F66367A740129DCE5F5999B509A8B1FCDADA91
        54D196CCEB752D2D8D0E0FBFB618885AAC56ABAFAFE76AB53AF4196D7E3E0820
        16F35B0C442D5628944AA5EAD95909FA8C168FFB61E47F815E20AAD7D1D11580
        6CF68A5C8E8EAAA9C6F35D93936E0053536E9ED735DA7A81E8FC66B3458A0520
        18549BEB58CC4F4F07D1A8CF4A203ABFA437040B5ACE277A49B92ED54C4A463B
        A462B4EE6E6738ECA1979188B7A7C7690D90DC622727D7008E8FAF358D363BFB
        517EAAECE8602311AF3540728B098208A05A150B8586D1FCFE3EC5A7A8D54BA5
        2A49F4A8A60B88EA45470732D5147FAF1D8EB6B9B9C6142F2F6F93241AF5391C
        1A2BEA02A24B52084DA099990FE425C9E5E5AFD5D5AFE7E73F01F4F672D3D3EF
        2D006AB29894AB198DFA6B7D3D57AF239DCE4B750DD58C49A6D8A156A331CC9F
        8553A91300A9548E5C2E2C0419062AA10DD46A31122A469B9878E776BF02707B
        2BECEF5F00D8DBBBB8B911000C0EF68C8FBFFD2BA0568B91A856C5A77634AA57
        269317C50700A2F8B0B1F14DBAABA69A3690A2C5A48AB26A89C423BDA43CD774
        D72490A2C59A2A72A379BD2EB2E30A82B8B5754AEB9B9BA795CA3D80B1315EE5
        78A4A7430A16932A0A4623072000DBDBDFCBE57B5AAF54EE7777CF48AE723C7A
        348CF5FA271532950E251281D667E57A49951CD9F393C9483219A17586F94273
        BD9B6B93C548E4720DA3297E3F93C93715D3E9FC53DF370CD464311282D0305A
        6B1C1C5C168BE5A662B1583E3CFCA1BE10F33FBCC9B7355E80B4E205482B7E03
        BD8C3EDE19B180440000000049454E44AE426082}
    end
  end
  object PageHead: TAlBand
    Top = 90
    Width = 794
    TabOrder = 1
    BandType = alr_PageHeader
    object PrintedLabel: TAlLabel
      Top = 8
      Width = 60
      Height = 16
      TabOrder = 0
      Caption = 'Printed'
      Alignment = taLeftJustify
    end
    object PrintDate: TAlSysField
      Left = 60
      Top = 8
      Width = 100
      Height = 16
      TabOrder = 1
      Caption = '#tt.mm.jjjj#'
      Alignment = taLeftJustify
      DataType = alr_Date
    end
    object PageLabel: TAlLabel
      Left = 618
      Top = 8
      Width = 50
      Height = 16
      TabOrder = 2
      Caption = 'Page'
      Alignment = taRightJustify
    end
    object PageNo: TAlSysField
      Left = 672
      Top = 8
      Width = 46
      Height = 16
      TabOrder = 3
      Caption = '#Page#'
      Alignment = taLeftJustify
      DataType = alr_PageNum
    end
    object HeadRule: TAlShape
      Top = 32
      Width = 718
      Height = 1
      TabOrder = 4
      Pen.Color = 8421504
    end
  end
  object ColumnHead: TAlBand
    Top = 130
    Width = 794
    Height = 24
    Color = 12632256
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 2
    BandType = alr_DetailHeader
    object ColName: TAlLabel
      Left = 4
      Top = 4
      Width = 150
      Height = 16
      TabOrder = 0
      AutoSize = False
      Caption = 'Sample'
      Alignment = taLeftJustify
    end
    object ColVial: TAlLabel
      Left = 160
      Top = 4
      Width = 40
      Height = 16
      TabOrder = 1
      AutoSize = False
      Caption = 'Vial'
      Alignment = taRightJustify
    end
    object ColVolume: TAlLabel
      Left = 210
      Top = 4
      Width = 90
      Height = 16
      TabOrder = 2
      AutoSize = False
      Caption = 'Inj. volume'
      Alignment = taRightJustify
    end
    object ColMethod: TAlLabel
      Left = 330
      Top = 4
      Width = 170
      Height = 16
      TabOrder = 3
      AutoSize = False
      Caption = 'Method'
      Alignment = taLeftJustify
    end
    object ColDilution: TAlLabel
      Left = 510
      Top = 4
      Width = 80
      Height = 16
      TabOrder = 4
      AutoSize = False
      Caption = 'Dilution'
      Alignment = taRightJustify
    end
    object ColAmount: TAlLabel
      Left = 600
      Top = 4
      Width = 114
      Height = 16
      TabOrder = 5
      AutoSize = False
      Caption = 'Amount'
      Alignment = taRightJustify
    end
  end
  object Lines: TAlBand
    Top = 154
    Width = 794
    Height = 20
    Color = 16051944
    TabOrder = 3
    BandType = alr_Detail
    AltColor = True
    object SampleName: TAlField
      Left = 4
      Top = 2
      Width = 150
      Height = 16
      TabOrder = 0
      AutoSize = False
      Alignment = taLeftJustify
    end
    object Vial: TAlField
      Left = 160
      Top = 2
      Width = 40
      Height = 16
      TabOrder = 1
      AutoSize = False
      Alignment = taRightJustify
    end
    object InjVolume: TAlField
      Left = 210
      Top = 2
      Width = 90
      Height = 16
      TabOrder = 2
      AutoSize = False
      Alignment = taRightJustify
    end
    object MethodFile: TAlField
      Left = 330
      Top = 2
      Width = 170
      Height = 16
      TabOrder = 3
      AutoSize = False
      Alignment = taLeftJustify
    end
    object Dilution: TAlField
      Left = 510
      Top = 2
      Width = 80
      Height = 16
      TabOrder = 4
      AutoSize = False
      Alignment = taRightJustify
    end
    object Amount: TAlField
      Left = 600
      Top = 2
      Width = 114
      Height = 16
      TabOrder = 5
      AutoSize = False
      Alignment = taRightJustify
    end
    object Kind: TAlField
      Width = 1
      Height = 1
      Visible = False
      TabOrder = 6
    end
  end
  object KindHead: TAlBand
    Top = 174
    Width = 794
    Height = 26
    Font.Style = [fsItalic]
    ParentFont = False
    TabOrder = 4
    BandType = alr_GroupHeader
    object KindLabel: TAlLabel
      Left = 4
      Top = 6
      Width = 40
      Height = 16
      TabOrder = 0
      Caption = 'Kind:'
      Alignment = taLeftJustify
    end
    object Kind_: TAlField
      Left = 48
      Top = 6
      Width = 200
      Height = 16
      TabOrder = 1
      Alignment = taLeftJustify
    end
  end
  object KindFoot: TAlBand
    Top = 200
    Width = 794
    Height = 30
    TabOrder = 5
    BandType = alr_GroupFooter
    object KindEnd: TAlLabel
      Left = 4
      Top = 4
      Width = 60
      Height = 16
      TabOrder = 0
      Caption = 'End of'
      Alignment = taLeftJustify
    end
    object Kind__: TAlField
      Left = 64
      Top = 4
      Width = 200
      Height = 16
      TabOrder = 1
      Alignment = taLeftJustify
    end
    object KindRule: TAlShape
      Left = 4
      Top = 24
      Width = 714
      Height = 1
      TabOrder = 2
      Pen.Color = 12632256
    end
  end
  object Summary: TAlBand
    Top = 230
    Width = 794
    Height = 50
    TabOrder = 6
    BandType = alr_ReportFooter
    object EndLabel: TAlLabel
      Top = 16
      Width = 718
      Height = 18
      TabOrder = 0
      Caption = 'End of the sample list'
    end
    object EndMark: TAlShape
      Left = 351
      Top = 38
      Width = 16
      Height = 8
      TabOrder = 1
      Brush.Color = 8388608
      Shape = stCircle
    end
  end
  object PageFoot: TAlBand
    Top = 280
    Width = 794
    Height = 30
    TabOrder = 7
    BandType = alr_PageFooter
    object FootText: TAlLabel
      Top = 8
      Width = 400
      Height = 16
      TabOrder = 0
      Caption = 'Lumivexa workstation - vexa report'
      Alignment = taLeftJustify
    end
    object LayoutName: TAlSysField
      Left = 518
      Top = 8
      Width = 200
      Height = 16
      TabOrder = 1
      Caption = '#SMPRep#'
      Alignment = taRightJustify
      DataType = alr_FormName
    end
  end
  object KindGroups: TAlDetailLink
    GroupHeader = KindHead
    GroupFooter = KindFoot
    GroupBand = Lines
    DataSource = Kind
  end
end
