// The exception classes the system raises. Each carries the final, formatted
// message text (UTF-8); only the application's display adds punctuation.
#pragma once

#include <stdexcept>
#include <string>

namespace glyphstrip {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
  // The class name as users and scripts see it ("EReadError", …).
  virtual const char* ClassName() const noexcept { return "Exception"; }
};

#define GLYPHSTRIP_EXCEPTION(Name, Base)                              \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

// A silent exception: it abandons a handler and shows nothing.
GLYPHSTRIP_EXCEPTION(EAbort, Exception);
GLYPHSTRIP_EXCEPTION(EStreamError, Exception);
GLYPHSTRIP_EXCEPTION(EFileStreamError, EStreamError);
GLYPHSTRIP_EXCEPTION(EFOpenError, EFileStreamError);
GLYPHSTRIP_EXCEPTION(EFCreateError, EFileStreamError);
GLYPHSTRIP_EXCEPTION(EFilerError, EStreamError);
GLYPHSTRIP_EXCEPTION(EReadError, EFilerError);
GLYPHSTRIP_EXCEPTION(EWriteError, EFilerError);
GLYPHSTRIP_EXCEPTION(EInvalidGraphic, Exception);
GLYPHSTRIP_EXCEPTION(EInvalidOperation, Exception);

#undef GLYPHSTRIP_EXCEPTION

class EOSError : public Exception {
 public:
  EOSError(const std::string& message, int error_code)
      : Exception(message), error_code_(error_code) {}
  const char* ClassName() const noexcept override { return "EOSError"; }
  int ErrorCode() const noexcept { return error_code_; }

 private:
  int error_code_;
};

}  // namespace glyphstrip
