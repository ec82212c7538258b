#include "ui/main_window.h"

#include "ui/vcl/folder_drop.h"

namespace glyphstrip {

void PrepareMainWindow(TForm1& form) {
  TButton* button = form.Button1;
  new TFolderDrop(form, [button] { button->click(); });
}

}  // namespace glyphstrip
