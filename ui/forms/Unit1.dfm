object Form1: TForm1
  Left = 544
  Top = 297
  BorderIcons = [biSystemMenu]
  Caption = 'Form1'
  ClientHeight = 157
  ClientWidth = 264
  Color = clBtnFace
  Font.Charset = SHIFTJIS_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = 'ＭＳ Ｐゴシック'
  Font.Style = []
  HorzScrollBar.Visible = False
  VertScrollBar.Visible = False
  OldCreateOrder = False
  Position = poMainFormCenter
  Scaled = False
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 12
  object Image1: TImage
    Left = 97
    Top = 48
    Width = 158
    Height = 51
  end
  object SpeedButton1: TSpeedButton
    Left = 8
    Top = 100
    Width = 60
    Height = 50
  end
  object BitBtn1: TBitBtn
    Left = 8
    Top = 46
    Width = 60
    Height = 50
    DoubleBuffered = True
    Layout = blGlyphTop
    NumGlyphs = 2
    ParentDoubleBuffered = False
    TabOrder = 0
  end
  object Button1: TButton
    Left = 7
    Top = 5
    Width = 75
    Height = 25
    Caption = 'Glyph 作成'
    TabOrder = 1
    OnClick = Button1Click
  end
  object CheckBox1: TCheckBox
    Left = 90
    Top = 10
    Width = 97
    Height = 17
    Caption = 'Enabled'
    TabOrder = 2
    OnClick = CheckBox1Click
  end
end
