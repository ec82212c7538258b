/*
 * Builds a form from its text description. ReadForm parses the text, checks the root's class
 * against the published one and applies the form's own properties; it then creates the controls in
 * stored order, and CreateControl binds each to the published field of its name before setting its
 * properties. Handler names are resolved through a context made by ContextFor. Once the controls
 * exist, ReadForm checks that no field is left unbound and sets the tab order. An error throws at
 * once, and whatever was set or created on the form by then stays.
 */
#include "ui/vcl/form_reader.h"

#include <QFile>
#include <QPalette>
#include <algorithm>
#include <map>
#include <set>

#include "composer/base/errors.h"
#include "ui/vcl/form_classes.h"
#include "ui/vcl/form_values.h"

namespace glyphstrip {
namespace {

// Never returns, so callers go on after it without a check of their own, as CreateControl does
// with a null class.
[[noreturn]] void FailObject(const TObjectText& object, const std::string& what) {
  throw EReadError("Form description, line " + std::to_string(object.line) + ": " + what);
}

// The system colours a description may name, as palette roles.
QPalette::ColorRole SystemColorRole(const TPropertyText& property) {
  return EnumValue(property, {std::pair{std::string_view("clBtnFace"), QPalette::Button},
                              {"clWindowText", QPalette::WindowText}});
}

// The number holds red in its lowest byte and blue in its highest: 255 (0x0000FF) is pure red,
// 16711680 (0xFF0000) pure blue. Negative numbers and those above 0xFFFFFF are refused.
QColor DirectColor(const TPropertyText& property) {
  const int bgr = IntegerValue(property);
  if (bgr < 0 || bgr > 0xFFFFFF) FailProperty(property, "invalid colour");
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A number becomes a fixed Window colour in the form's palette. Of the names only clBtnFace is
// taken: clWindowText is known to SystemColorRole but is no background, so it fails here.
void SetFormColor(TForm& form, const TPropertyText& property) {
  if (property.value.kind == TPropertyValue::Kind::Integer) {
    QPalette palette = form.palette();
    palette.setColor(QPalette::Window, DirectColor(property));
    form.setPalette(palette);
    // Without this a child widget would not paint its Window colour by itself.
    form.setAutoFillBackground(true);
    return;
  }
  if (SystemColorRole(property) != QPalette::Button) FailProperty(property, "invalid colour");
  form.UseButtonFaceBackground();
}

void SetFontColor(TForm& form, const TPropertyText& property) {
  // clWindowText is the palette's own text colour already.
  if (property.value.kind != TPropertyValue::Kind::Integer) {
    if (SystemColorRole(property) != QPalette::WindowText) FailProperty(property, "invalid colour");
    return;
  }
  QPalette palette = form.palette();
  palette.setColor(QPalette::WindowText, DirectColor(property));
  // Buttons draw their captions in ButtonText, not WindowText, so both roles are set.
  palette.setColor(QPalette::ButtonText, DirectColor(property));
  form.setPalette(palette);
}

// font() gives the font as it stands, so a change to one attribute keeps those set by earlier Font
// properties.
void ModifyFont(TForm& form, const std::function<void(QFont&)>& change) {
  QFont font = form.font();
  change(font);
  form.setFont(font);
}

using TFormSetter = std::function<void(TForm&, const TPropertyText&, const TReadContext&)>;

// Maps a property name to its setter, for the form itself; the controls' setters are in their
// class entries. Built once, on the first call. The keys are views of string literals, and most
// setters ignore the context, which is there for handler properties such as OnCreate.
const std::map<std::string_view, TFormSetter, std::less<>>& FormProperties() {
  static const std::map<std::string_view, TFormSetter, std::less<>> properties = {
      {"Left", [](TForm& f, const TPropertyText& v, auto&) { f.SetLeft(IntegerValue(v)); }},
      {"Top", [](TForm& f, const TPropertyText& v, auto&) { f.SetTop(IntegerValue(v)); }},
      {"ClientWidth",
       [](TForm& f, const TPropertyText& v, auto&) { f.SetClientWidth(IntegerValue(v)); }},
      {"ClientHeight",
       [](TForm& f, const TPropertyText& v, auto&) { f.SetClientHeight(IntegerValue(v)); }},
      {"Caption", [](TForm& f, const TPropertyText& v, auto&) { f.SetCaption(StringValue(v)); }},
      {"Position",
       [](TForm& f, const TPropertyText& v, auto&) {
         f.SetPosition(EnumValue(v, {std::pair{std::string_view("poDesigned"), poDesigned},
                                     {"poScreenCenter", poScreenCenter},
                                     {"poMainFormCenter", poMainFormCenter}}));
       }},
      {"BorderIcons",
       [](TForm& f, const TPropertyText& v, auto&) {
         f.SetBorderIcons(SetValue(v, {std::pair{std::string_view("biSystemMenu"), biSystemMenu},
                                       {"biMinimize", biMinimize},
                                       {"biMaximize", biMaximize}}));
       }},
      {"Color", [](TForm& f, const TPropertyText& v, auto&) { SetFormColor(f, v); }},
      // Qt's fonts are Unicode; the character set only has to be a known one.
      {"Font.Charset",
       [](TForm&, const TPropertyText& v, auto&) {
         // The result is dropped: the call is made only to check the name, which is why each maps
         // to 0.
         EnumValue(v, {std::pair{std::string_view("DEFAULT_CHARSET"), 0},
                       {"ANSI_CHARSET", 0},
                       {"SHIFTJIS_CHARSET", 0}});
       }},
      {"Font.Color", [](TForm& f, const TPropertyText& v, auto&) { SetFontColor(f, v); }},
      {"Font.Height",
       [](TForm& f, const TPropertyText& v, auto&) {
         // Negative: the character height in pixels; positive: the cell
         // height, which Qt has no separate setting for.
         const int height = IntegerValue(v);
         // Qt needs a pixel size above 0, so 0 leaves the font as it is. Otherwise the sign is
         // dropped: -11 and 11 both give 11 pixels.
         if (height == 0) return;
         ModifyFont(f, [height](QFont& font) { font.setPixelSize(height < 0 ? -height : height); });
       }},
      {"Font.Name",
       [](TForm& f, const TPropertyText& v, auto&) {
         const QString family = QString::fromStdString(StringValue(v));
         ModifyFont(f, [&family](QFont& font) { font.setFamily(family); });
       }},
      {"Font.Style",
       [](TForm& f, const TPropertyText& v, auto&) {
         enum : unsigned { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };
         const unsigned style = SetValue(v, {std::pair{std::string_view("fsBold"), kBold},
                                             {"fsItalic", kItalic},
                                             {"fsUnderline", kUnderline},
                                             {"fsStrikeOut", kStrikeOut}});
         // All four attributes are written, so a style not in the set is switched off. Bold with
         // underline is 1 + 4 = 5, which clears italic and strike-out.
         ModifyFont(f, [style](QFont& font) {
           font.setBold((style & kBold) != 0);
           font.setItalic((style & kItalic) != 0);
           font.setUnderline((style & kUnderline) != 0);
           font.setStrikeOut((style & kStrikeOut) != 0);
         });
       }},
      {"HorzScrollBar.Visible",
       [](TForm& f, const TPropertyText& v, auto&) { f.SetHorzScrollBarVisible(BooleanValue(v)); }},
      {"VertScrollBar.Visible",
       [](TForm& f, const TPropertyText& v, auto&) { f.SetVertScrollBarVisible(BooleanValue(v)); }},
      {"OldCreateOrder",
       [](TForm& f, const TPropertyText& v, auto&) { f.SetOldCreateOrder(BooleanValue(v)); }},
      {"Scaled", [](TForm& f, const TPropertyText& v, auto&) { f.SetScaled(BooleanValue(v)); }},
      {"PixelsPerInch",
       [](TForm& f, const TPropertyText& v, auto&) { f.SetPixelsPerInch(IntegerValue(v)); }},
      {"TextHeight",
       [](TForm& f, const TPropertyText& v, auto&) { f.SetTextHeight(IntegerValue(v)); }},
      {"OnCreate", [](TForm& f, const TPropertyText& v,
                      const TReadContext& context) { f.SetOnCreate(context.handler(v)); }},
  };
  return properties;
}

// The published methods, bound to this form, that handler properties name.
TReadContext ContextFor(TForm& form, const TPublished& published) {
  // The lookup refers to `published` and the form, so the context must not outlive either; it is
  // used only while the form is read.
  return TReadContext{[&form, &published](const TPropertyText& property) -> TNotifyEvent {
    const std::string name = IdentifierValue(property);
    for (const TPublished::Method& method : published.methods) {
      if (method.name == name) {
        // The returned handler is kept by a control or the form after reading ends, so it holds
        // its own copy of the call. It still refers to the form, which must be alive whenever the
        // handler runs.
        auto call = method.call;
        return [&form, call](TObject* sender) { call(form, sender); };
      }
    }
    FailProperty(property, "unknown handler " + name);
  }};
}

// Creates one control, names it, binds it to its field and applies its properties in stored order.
// A control without a matching field is allowed; the reverse is caught by ReadForm, through the
// names gathered in `bound`.
TControl& CreateControl(TForm& form, const TPublished& published, const TObjectText& object,
                        const TReadContext& context, std::set<std::string_view>& bound) {
  if (!object.children.empty()) FailObject(object.children.front(), "controls cannot be nested");
  const TControlClass* cls = FindControlClass(object.class_name);
  if (cls == nullptr) FailObject(object, "unknown class " + object.class_name);
  // The form owns the control through Qt's parent, from here on.
  TControl& control = *cls->create(&form);
  control.SetName(object.name);
  for (const TPublished::Field& field : published.fields) {
    if (field.name != object.name) continue;
    // bind refuses a control whose class does not fit the field.
    if (!field.bind(form, control)) {
      FailObject(object, "field " + object.name + " is not of class " + object.class_name);
    }
    // The view points into `published`, not into the parsed object.
    bound.insert(field.name);
  }
  for (const TPropertyText& property : object.properties) {
    // The setter comes from the entry that created the control, which the unchecked casts in the
    // setters rely on.
    const auto setter = cls->properties.find(property.name);
    if (setter == cls->properties.end()) {
      FailProperty(property, "unknown property of " + object.class_name);
    }
    setter->second(control, property, context);
  }
  return control;
}

// Tab order as stored; controls that take focus but store none follow in
// the order they were created. Focus starts on the first.
void ApplyTabOrder(const std::vector<TControl*>& controls) {
  std::vector<TControl*> chain;
  for (TControl* control : controls) {
    // Controls that take no focus, such as images, are left out of the chain.
    if (control->Widget().focusPolicy() != Qt::NoFocus) chain.push_back(control);
  }
  // Stored orders 2, none, 0 come out as 0, 2, none, since -1 turns into the largest unsigned
  // value. The sort is stable, so equal orders keep the order of creation.
  std::stable_sort(chain.begin(), chain.end(), [](const TControl* a, const TControl* b) {
    const unsigned ka = static_cast<unsigned>(a->TabOrder());  // -1 sorts last
    const unsigned kb = static_cast<unsigned>(b->TabOrder());
    return ka < kb;
  });
  // Each call places one widget after the one before it, so the pairs must be linked from front to
  // back. A chain of one needs no link.
  for (std::size_t i = 1; i < chain.size(); ++i) {
    QWidget::setTabOrder(&chain[i - 1]->Widget(), &chain[i]->Widget());
  }
  if (!chain.empty()) chain.front()->Widget().setFocus(Qt::OtherFocusReason);
}

}  // namespace

// The description must fit the published class both ways: an unknown property, class or handler
// fails, and so does a field left without a control.
void ReadForm(TForm& form, const TPublished& published, std::string_view text) {
  const TObjectText root = ParseFormText(text);
  if (root.class_name != published.class_name) {
    FailObject(root, "class " + root.class_name + " is not " + std::string(published.class_name));
  }
  form.setObjectName(QString::fromStdString(root.name));
  const TReadContext context = ContextFor(form, published);
  for (const TPropertyText& property : root.properties) {
    const auto setter = FormProperties().find(property.name);
    if (setter == FormProperties().end()) {
      FailProperty(property, "unknown property of " + root.class_name);
    }
    setter->second(form, property, context);
  }

  std::set<std::string_view> bound;
  std::set<std::string> names;
  std::vector<TControl*> controls;
  for (const TObjectText& object : root.children) {
    // Checked before the control is created, so a field cannot be bound a second time by a control
    // of the same name.
    if (!names.insert(object.name).second) FailObject(object, "duplicate name " + object.name);
    controls.push_back(&CreateControl(form, published, object, context, bound));
  }
  // Code that uses a field may then count on its having been bound.
  for (const TPublished::Field& field : published.fields) {
    if (!bound.contains(field.name)) {
      FailObject(root, "no control for field " + std::string(field.name));
    }
  }
  // Comes last, as the order can only be linked once all the controls and their TabOrder values
  // are there.
  ApplyTabOrder(controls);
}

// Any failure to open the resource is reported as a missing description.
void ReadFormResource(TForm& form, const TPublished& published, const QString& resource) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) {
    throw EReadError("Form description " + resource.toStdString() + " is missing");
  }
  // The view passed on does not own the text, so `bytes` has to live until ReadForm returns.
  const QByteArray bytes = file.readAll();
  ReadForm(form, published,
           std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace glyphstrip
