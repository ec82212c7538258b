// The main form: the strip is composed, previewed and saved from here.
#pragma once

#include "ui/vcl/buttons.h"
#include "ui/vcl/extctrls.h"
#include "ui/vcl/forms.h"
#include "ui/vcl/stdctrls.h"

namespace glyphstrip {

class TForm1 : public TForm {
 public:
  // Reads the form description; OnCreate runs after this returns.
  TForm1();

  // Published: the form description binds these by name.
  TBitBtn* BitBtn1 = nullptr;
  TButton* Button1 = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  TImage* Image1 = nullptr;
  TSpeedButton* SpeedButton1 = nullptr;

  void FormCreate(TObject* Sender);
  void Button1Click(TObject* Sender);
  void CheckBox1Click(TObject* Sender);
};

extern TForm1* Form1;

}  // namespace glyphstrip
