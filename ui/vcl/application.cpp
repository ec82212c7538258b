#include "ui/vcl/application.h"

#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "ui/vcl/accessibility.h"

namespace glyphstrip {

TApplication* Application = nullptr;

namespace {

// The Japanese family the form description names, which a Japanese desktop
// also uses for its own dialogs.
const QString& JapaneseFamily() {
  static const QString family = QStringLiteral("ＭＳ Ｐゴシック");
  return family;
}

// Fonts that form descriptions name and this system lacks, with the
// installed font of the same metrics.
void InsertFontSubstitutes() {
  QFont::insertSubstitutions(JapaneseFamily(), {QStringLiteral("IPAPGothic")});
}

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : qt_(std::make_unique<QApplication>(argc, argv)) {
  Application = this;
  InsertFontSubstitutes();
  InstallAccessibleRoles();
  QIcon icon;
  for (const int size : {16, 32, 48, 256}) {
    icon.addFile(QStringLiteral(":/icons/glyphstrip-%1.png").arg(size), QSize(size, size));
  }
  QApplication::setWindowIcon(icon);
}

TApplication::~TApplication() {
  // Forms are widgets and go before the QApplication they need.
  forms_.clear();
  main_form_ = nullptr;
  Application = nullptr;
}

void TApplication::AddForm(TFormPtr form) {
  if (main_form_ == nullptr) main_form_ = form.get();
  forms_.push_back(std::move(form));
}

int TApplication::Run() {
  if (main_form_ == nullptr) return 0;
  main_form_->show();
  return QApplication::exec();
}

std::string TApplication::Title() const {
  return TitleFromExecutablePath(QCoreApplication::applicationFilePath().toStdString());
}

void TApplication::HandleException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e) != nullptr) return;
  // Owned by the active window; while none of the program's windows is
  // active (just started, or a drop from another program) by the main form,
  // so that the box never sits apart from the window it is about.
  QWidget* owner = QApplication::activeWindow();
  if (owner == nullptr && main_form_ != nullptr && main_form_->isVisible()) owner = main_form_;
  // Memory refused outside the composer is the system's one failure for it.
  const std::string message = dynamic_cast<const std::bad_alloc*>(&e) != nullptr
                                  ? OSErrorMessage(ENOMEM)
                                  : InnermostMessage(e);
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(Title()),
                  QString::fromStdString(DisplayText(message)), QMessageBox::Ok, owner);
  // Messages carry file names and system texts, never markup.
  box.setTextFormat(Qt::PlainText);
  // One family for the whole Japanese text: the default family lacks the
  // kana and would leave them, but not the Latin marks among them, to a
  // fallback font.
  QFont font = box.font();
  font.setFamily(JapaneseFamily());
  box.setFont(font);
  box.exec();
}

std::string TitleFromExecutablePath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  if (text.isEmpty()) return {};
  // The first character is a whole code point, a surrogate pair included.
  const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
  return (text.left(first) + text.mid(first).toLower()).toStdString();
}

std::string InnermostMessage(const std::exception& e) {
  if (const auto* nested = dynamic_cast<const std::nested_exception*>(&e);
      nested != nullptr && nested->nested_ptr() != nullptr) {
    try {
      std::rethrow_exception(nested->nested_ptr());
    } catch (const std::exception& inner) {
      std::string message = InnermostMessage(inner);
      if (!message.empty()) return message;
    } catch (...) {
    }
  }
  return e.what();
}

bool DisplayConfigured() {
  return EnvironmentSet("QT_QPA_PLATFORM") || EnvironmentSet("DISPLAY") ||
         EnvironmentSet("WAYLAND_DISPLAY");
}

}  // namespace glyphstrip
