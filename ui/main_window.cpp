#include "ui/main_window.h"

#include "ui/vcl/folder_drop.h"

namespace glyphstrip {

void PrepareMainWindow(TForm1& form) {
  // Qt names the push button and the check box by their captions; the
  // previews have none, so they are named for what they show.
  form.BitBtn1->setAccessibleName(QStringLiteral("ビットマップボタンのプレビュー"));
  form.SpeedButton1->setAccessibleName(QStringLiteral("スピードボタンのプレビュー"));
  form.Image1->setAccessibleName(QStringLiteral("グリフストリップ全体のプレビュー"));

  TButton* button = form.Button1;
  new TFolderDrop(form, [button] { button->click(); });
}

}  // namespace glyphstrip
