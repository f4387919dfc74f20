object Main: TForm
  Caption = 'Run '#9'list'#233
  Font.Style = [fsBold, fsItalic]
  object Grid: TStringGrid
    Align = alClient
    ColCount = 3
    Options = [goFixedVertLine, goVertLine]
  end
  object Memo: TMemo
    Lines.Strings = (
      'a' + 'b'
      '')
  end
  object Acts: TActionList
    object Go: TAction
      Caption = 'Go'
    end
  end
  object Img: TImage
    Picture.Data = {
      89504E470D0A1A0A}
  end
  object Track: TTrackBar
    Max = 20
    Position = -3
  end
end
