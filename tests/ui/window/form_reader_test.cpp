// Reading form descriptions: what a well-formed one sets, and every kind of
// start-up error, each naming what it could not honour.
#include <gtest/gtest.h>

#include <ostream>

#include "composer/base/errors.h"
#include "tests/ui/window/ui_test_support.h"
#include "ui/vcl/form_reader.h"
#include "ui/vcl/stdctrls.h"

namespace glyphstrip {
namespace {

// A small form for the reader to fill: one field to bind, counters that show which handlers ran,
// and a handler that throws.
class TTestForm : public TForm {
 public:
  // Stays null until a description that contains Button1 has been read.
  TButton* Button1 = nullptr;
  int created = 0;
  int clicked = 0;
  void FormCreate(TObject*) { ++created; }
  void Button1Click(TObject*) { ++clicked; }
  void Failing(TObject*) { throw EInvalidOperation("raised in OnCreate"); }

  // Ties the names used in the description text to the members of this class. The table is built
  // on the first call and shared after that, so the reference stays valid.
  static const TPublished& Published() {
    static const TPublished published{"TTestForm",
                                      {PublishedField("Button1", &TTestForm::Button1)},
                                      {PublishedMethod("FormCreate", &TTestForm::FormCreate),
                                       PublishedMethod("Button1Click", &TTestForm::Button1Click),
                                       PublishedMethod("Failing", &TTestForm::Failing)}};
    return published;
  }
};

// A form with one button; `form_lines` and `button_lines` are added inside.
std::string Description(const std::string& form_lines, const std::string& button_lines) {
  return "object Form: TTestForm\n" + form_lines +
         "  object Button1: TButton\n"
         "    Left = 1\n" +
         button_lines +
         "  end\n"
         "end\n";
}

TEST(FormReaderTest, SetsWhatIsStoredAndBindsByName) {
  TTestForm form;
  // The text also tries the small print of the format: a blank first line, a line ending in \r\n,
  // a doubled quote standing for one quote, a negative number and an empty string.
  ReadForm(form, TTestForm::Published(),
           "\n"
           "object Form: TTestForm\r\n"
           "  Caption = 'It''s'\n"
           "  Left = -5\n"
           "  BorderIcons = [biSystemMenu, biMinimize]\n"
           "  Font.Style = [fsBold]\n"
           "  OnCreate = FormCreate\n"
           "  object Button1: TButton\n"
           "    Left = 1\n"
           "    Top = 2\n"
           "    Width = 3\n"
           "    Height = 4\n"
           "    Caption = ''\n"
           "    OnClick = Button1Click\n"
           "  end\n"
           "end\n");
  EXPECT_EQ(form.Caption(), "It's");
  EXPECT_EQ(form.Left(), -5);
  EXPECT_EQ(form.BorderIcons(), unsigned{biSystemMenu | biMinimize});
  EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  // biMaximize is absent from the set in the text, so its hint must be off and not merely left at
  // a default.
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form.font().bold());
  ASSERT_NE(form.Button1, nullptr);
  // As a child of the form, the button is deleted along with it; the field does not own it.
  EXPECT_EQ(form.Button1->parentWidget(), &form);
  EXPECT_EQ(form.Button1->geometry(), QRect(1, 2, 3, 4));
  EXPECT_EQ(form.created, 0) << "OnCreate waits for the end of construction";
  // Reading has only bound the OnCreate handler; this call is what runs it.
  form.DoCreate();
  EXPECT_EQ(form.created, 1);
  form.Button1->click();
  EXPECT_EQ(form.clicked, 1);
}

struct ErrorRow {
  const char* name;
  std::string text;
  // Only this part of the message has to match, so a row may leave out the line number where it
  // does not matter.
  const char* message_part;
};

void PrintTo(const ErrorRow& row, std::ostream* os) {
  *os << row.name;
}

class FormReaderErrorTest : public ::testing::TestWithParam<ErrorRow> {};

TEST_P(FormReaderErrorTest, RaisesReadErrorNamingTheFault) {
  TTestForm form;
  try {
    ReadForm(form, TTestForm::Published(), GetParam().text);
    // Reached if the text was read without complaint. FAIL returns and does not throw, so the
    // handler below cannot swallow it; an exception of another type leaves the test and fails it
    // too.
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message_part), std::string::npos) << e.what();
  }
}

// Some rows lean on the template's own closing lines: DuplicateName ends the first button and
// opens a second of the same name, which the template's "end" then closes. IntegerTooLarge uses
// 4294967296, which is 2 to the power 32 and one more than 32 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Faults, FormReaderErrorTest,
    ::testing::Values(
        ErrorRow{"UnknownClass",
                 "object Form: TTestForm\n  object Button1: TFancyButton\n  end\nend\n",
                 "unknown class TFancyButton"},
        ErrorRow{"UnknownControlProperty", Description("", "    Colour = 3\n"),
                 "line 4: property Colour: unknown property of TButton"},
        ErrorRow{"UnknownFormProperty", Description("  Opacity = 1\n", ""),
                 "property Opacity: unknown property of TTestForm"},
        ErrorRow{"PropertyOfAnotherClass", Description("", "    NumGlyphs = 2\n"),
                 "property NumGlyphs: unknown property of TButton"},
        ErrorRow{"UnknownHandler", Description("", "    OnClick = Button2Click\n"),
                 "unknown handler Button2Click"},
        ErrorRow{"UnknownCreateHandler", Description("  OnCreate = Missing\n", ""),
                 "unknown handler Missing"},
        ErrorRow{"FieldOfAnotherClass",
                 "object Form: TTestForm\n  object Button1: TCheckBox\n  end\nend\n",
                 "field Button1 is not of class TCheckBox"},
        ErrorRow{"FieldLeftUnbound", "object Form: TTestForm\nend\n",
                 "no control for field Button1"},
        ErrorRow{"WrongFormClass", "object Form: TForm1\nend\n", "class TForm1 is not TTestForm"},
        ErrorRow{"DuplicateName", Description("", "  end\n  object Button1: TButton\n"),
                 "duplicate name Button1"},
        ErrorRow{"NestedControl", Description("", "    object Inner: TButton\n    end\n"),
                 "controls cannot be nested"},
        ErrorRow{"InvalidEnumValue", Description("  Position = poSomewhere\n", ""),
                 "invalid value poSomewhere"},
        ErrorRow{"InvalidSetMember", Description("  BorderIcons = [biHelp]\n", ""),
                 "invalid value biHelp"},
        ErrorRow{"WrongValueKind", Description("", "    Top = 'ten'\n"), "integer expected"},
        ErrorRow{"BooleanExpected", Description("  Scaled = 1\n", ""), "name expected"},
        ErrorRow{"IntegerTooLarge", Description("", "    Top = 4294967296\n"), "invalid integer"},
        ErrorRow{"UnterminatedString", Description("", "    Caption = 'open\n"),
                 "line 4: unterminated string"},
        ErrorRow{"MissingEnd", "object Form: TTestForm\n  Left = 1\n", "end expected for Form"},
        ErrorRow{"TextAfterEnd", Description("", "") + "end\n", "text after the final end"},
        ErrorRow{"MissingEquals", Description("", "    Top 3\n"), "'=' expected"},
        ErrorRow{"Empty", "", "object expected"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormCreationTest, AnExceptionInOnCreateIsShownAndTheFormIsStillMade) {
  struct TFailingForm : TTestForm {
    // The constructor succeeds, since reading just binds Failing; the exception comes later, when
    // NewForm runs OnCreate.
    TFailingForm() { ReadForm(*this, Published(), Description("  OnCreate = Failing\n", "")); }
  };
  // It has to exist before NewForm, because the message box appears during that call.
  testkit::TBoxCloser closer;
  TFailingForm* reference = nullptr;
  auto form = NewForm(reference);
  ASSERT_NE(form, nullptr);
  // Both point to the same form, but the returned pointer is the one that owns it.
  EXPECT_EQ(reference, form.get());
  ASSERT_EQ(closer.Boxes().size(), 1u);
  // The text shown ends in a full stop that the thrown message does not have.
  EXPECT_EQ(closer.Boxes()[0].text, QString("raised in OnCreate."));
}

TEST(FormCreationTest, AFormThatCannotBeReadLeavesNoReference) {
  struct TBrokenForm : TTestForm {
    // Button1 is published but missing from this text, so reading throws inside the constructor
    // and the form never comes into being.
    TBrokenForm() { ReadForm(*this, Published(), "object Form: TTestForm\nend\n"); }
  };
  TBrokenForm* reference = nullptr;
  EXPECT_THROW(NewForm(reference), EReadError);
  // A pointer left set here would lead to a form whose construction was abandoned.
  EXPECT_EQ(reference, nullptr);
}

}  // namespace
}  // namespace glyphstrip
