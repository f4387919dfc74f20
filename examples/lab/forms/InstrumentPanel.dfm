object InstrumentPanel: TForm
  Width = 560
  Height = 360
  Caption = 'Instrument panel'
  BorderStyle = bsSingle
  object Pump: TPanel
    Left = 20
    Top = 20
    Width = 110
    Height = 40
    TabOrder = 0
    Caption = 'Pump'
  end
  object Injector: TPanel
    Left = 190
    Top = 20
    Width = 110
    Height = 40
    TabOrder = 1
    Caption = 'Injector'
  end
  object Column: TPanel
    Left = 190
    Top = 120
    Width = 110
    Height = 40
    TabOrder = 2
    Caption = 'Column'
  end
  object Detector: TPanel
    Left = 20
    Top = 220
    Width = 110
    Height = 40
    TabOrder = 3
    Caption = 'Detector'
  end
  object PumpToInjector: TLineConnector
    TabOrder = 4
    Source = Pump
    Dest = Injector
    SourceLinePos = spRight
    DestLinePos = dpLeft
    ArrowLen = 8
    ArrowWidth = 8
  end
  object InjectorToColumn: TLineConnector
    TabOrder = 5
    Source = Injector
    Dest = Column
    ArrowOpt = [apEnd]
    ArrowLen = 8
    ArrowWidth = 8
  end
  object ColumnToDetector: TLineConnector
    TabOrder = 6
    Source = Column
    Dest = Detector
    ArrowOpt = [apMiddle, apEnd]
    ArrowLen = 8
    ArrowWidth = 8
  end
  object PumpPressure: TValuePanel
    Left = 370
    Top = 10
    TabOrder = 7
    Value = 12500000.0
    ValueMax = 4.0e+07
    LeftLabel = 'Pump'
  end
  object ColumnTemperature: TValuePanel
    Left = 370
    Top = 140
    TabOrder = 8
    Quantity = Temperature
    Value = 35.0
    ValueMin = 20.0
    ValueMax = 80.0
    LeftLabel = 'Column'
  end
  object RegisterLabel: TLabel
    Left = 190
    Top = 232
    Width = 91
    Height = 13
    Caption = 'Detector register'
  end
  object DetectorRegister: TPBBinHexEdit
    Left = 190
    Top = 250
    Width = 110
    TabOrder = 9
    AsHex = '$000000A5'
  end
  object StatusLamp: TOneEditPanel
    Left = 370
    Top = 275
    Width = 160
    Height = 44
    Color = 65280
    TabOrder = 10
    Labels.Strings = (
      'Off'
      'Ready'
      'Running'
      'Error')
    Value = '2'
  end
end
