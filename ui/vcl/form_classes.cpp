/*
 * Builds the table of control classes that a form description may name. MakeClasses starts an
 * entry with Class, which supplies the factory and the bounds; the Add helpers then put in setters
 * that several classes share, and the rest are written in place. A setter turns the property's
 * text into a value and passes it to the control. FindControlClass builds the table once and hands
 * out pointers into it.
 */
#include "ui/vcl/form_classes.h"

#include <array>

#include "ui/vcl/buttons.h"
#include "ui/vcl/extctrls.h"
#include "ui/vcl/form_values.h"
#include "ui/vcl/stdctrls.h"

namespace glyphstrip {
namespace {

using TProperties = std::map<std::string_view, TPropertySetter, std::less<>>;

// The cast is unchecked: a setter may only be called on a control made by the factory of the same
// table entry. It also moves the pointer from the TControl part to the whole widget.
template <class C>
C& As(TControl& control) {
  return static_cast<C&>(control);
}

void AddBounds(TProperties& p) {
  p["Left"] = [](TControl& c, const TPropertyText& v, const TReadContext&) {
    c.SetLeft(IntegerValue(v));
  };
  p["Top"] = [](TControl& c, const TPropertyText& v, const TReadContext&) {
    c.SetTop(IntegerValue(v));
  };
  p["Width"] = [](TControl& c, const TPropertyText& v, const TReadContext&) {
    c.SetWidth(IntegerValue(v));
  };
  p["Height"] = [](TControl& c, const TPropertyText& v, const TReadContext&) {
    c.SetHeight(IntegerValue(v));
  };
  p["Enabled"] = [](TControl& c, const TPropertyText& v, const TReadContext&) {
    c.SetEnabled(BooleanValue(v));
  };
}

void AddTabOrder(TProperties& p) {
  p["TabOrder"] = [](TControl& c, const TPropertyText& v, const TReadContext&) {
    const int order = IntegerValue(v);
    // -1 marks a control without a stored order, so a description may not set it.
    if (order < 0) FailProperty(v, "invalid value " + std::to_string(order));
    c.SetTabOrder(order);
  };
}

template <class C>
void AddCaptionAndClick(TProperties& p) {
  p["Caption"] = [](TControl& c, const TPropertyText& v, const TReadContext&) {
    As<C>(c).SetCaption(StringValue(v));
  };
  p["OnClick"] = [](TControl& c, const TPropertyText& v, const TReadContext& context) {
    // The method is looked up now, so an unknown name fails while the form is read, not at the
    // click.
    As<C>(c).SetOnClick(context.handler(v));
  };
}

template <class C>
void AddGlyph(TProperties& p) {
  p["Layout"] = [](TControl& c, const TPropertyText& v, const TReadContext&) {
    As<C>(c).SetLayout(EnumValue(v, {std::pair{std::string_view("blGlyphLeft"), blGlyphLeft},
                                     {"blGlyphRight", blGlyphRight},
                                     {"blGlyphTop", blGlyphTop},
                                     {"blGlyphBottom", blGlyphBottom}}));
  };
  p["NumGlyphs"] = [](TControl& c, const TPropertyText& v, const TReadContext&) {
    const int count = IntegerValue(v);
    // Checked here because SetNumGlyphs takes 0 silently and changes nothing.
    if (count < 1 || count > 4) FailProperty(v, "invalid value " + std::to_string(count));
    As<C>(c).SetNumGlyphs(count);
  };
}

template <class C>
TControlClass Class(std::string_view name) {
  // The new control belongs to its Qt parent. The name and the property keys are views, so the
  // text behind them must outlive the table, as string literals do.
  TControlClass cls{name, [](QWidget* parent) -> TControl* { return new C(parent); }, {}};
  AddBounds(cls.properties);
  return cls;
}

std::array<TControlClass, 5> MakeClasses() {
  TControlClass button = Class<TButton>("TButton");
  AddTabOrder(button.properties);
  AddCaptionAndClick<TButton>(button.properties);

  TControlClass check_box = Class<TCheckBox>("TCheckBox");
  AddTabOrder(check_box.properties);
  AddCaptionAndClick<TCheckBox>(check_box.properties);
  check_box.properties["Checked"] = [](TControl& c, const TPropertyText& v, const TReadContext&) {
    As<TCheckBox>(c).SetChecked(BooleanValue(v));
  };

  TControlClass bit_btn = Class<TBitBtn>("TBitBtn");
  AddTabOrder(bit_btn.properties);
  AddCaptionAndClick<TBitBtn>(bit_btn.properties);
  AddGlyph<TBitBtn>(bit_btn.properties);
  bit_btn.properties["DoubleBuffered"] = [](TControl& c, const TPropertyText& v,
                                            const TReadContext&) {
    As<TBitBtn>(c).SetDoubleBuffered(BooleanValue(v));
  };
  bit_btn.properties["ParentDoubleBuffered"] = [](TControl& c, const TPropertyText& v,
                                                  const TReadContext&) {
    As<TBitBtn>(c).SetParentDoubleBuffered(BooleanValue(v));
  };

  // Takes no focus, so it gets no TabOrder setter, and neither does TImage.
  TControlClass speed_button = Class<TSpeedButton>("TSpeedButton");
  AddCaptionAndClick<TSpeedButton>(speed_button.properties);
  AddGlyph<TSpeedButton>(speed_button.properties);

  TControlClass image = Class<TImage>("TImage");
  image.properties["Center"] = [](TControl& c, const TPropertyText& v, const TReadContext&) {
    As<TImage>(c).SetCenter(BooleanValue(v));
  };

  return {std::move(button), std::move(check_box), std::move(bit_btn), std::move(speed_button),
          std::move(image)};
}

}  // namespace

const TControlClass* FindControlClass(std::string_view name) {
  // Built on the first call and kept until the program ends, so returned pointers stay valid.
  static const std::array<TControlClass, 5> classes = MakeClasses();
  for (const TControlClass& cls : classes) {
    if (cls.name == name) return &cls;
  }
  return nullptr;
}

}  // namespace glyphstrip
