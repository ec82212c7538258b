// Nothing outside an SVG document is loaded: images, style sheets, other
// documents and entities named by path or by URL. Each reference names a
// FIFO, which an open for reading would block on until a writer came (and
// so the test would see it: a writer opened without blocking finds a
// reader), or a local port listening for a connection that must not come.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "composer/base/errors.h"
#include "composer/compose/open_source.h"
#include "composer/io/source_bytes.h"
#include "testing/scratch_dir.h"
#include "testing/svg_builder.h"

namespace glyphstrip {
namespace {

using testkit::Bytes;

// Opens and draws the document at its own size; "" when it succeeds, else
// the failure's class.
std::string Draw(const Bytes& document) {
  try {
    const auto source = OpenSource(std::make_unique<TMemoryBytes>(document));
    (void)source->Prepare({});
    return "";
  } catch (const Exception& e) {
    return e.ClassName();
  }
}

// A listening TCP port on 127.0.0.1, for references that must never be
// fetched.
class TListener {
 public:
  TListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no listening socket";
    }
    port_ = ntohs(address.sin_port);
  }
  ~TListener() { ::close(fd_); }
  TListener(const TListener&) = delete;
  TListener& operator=(const TListener&) = delete;

  int Port() const { return port_; }
  // Whether anything has connected: a connection waits in the backlog.
  bool Connected() const {
    const int accepted = ::accept(fd_, nullptr, nullptr);
    if (accepted < 0) return false;
    ::close(accepted);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct TReferenceCase {
  const char* name;
  std::string prolog;
  std::string body;
  // The document refers to what it may not load in a way its parser
  // refuses (an undefined entity), rather than dropping the reference.
  bool refused = false;
};

TEST(SvgExternalTest, NothingOutsideTheDocumentIsLoaded) {
  const testkit::TScratchDir dir;
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const TListener listener;
  const std::string http = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/x";
  const std::string image = "' width='4' height='4'/>";
  const std::string xlink = " xmlns:xlink='http://www.w3.org/1999/xlink'";
  const TReferenceCase cases[] = {
      {"an image by path", "", "<image href='" + fifo + image},
      {"an image by file URL", "", "<image href='file://" + fifo + image},
      {"an image by xlink:href", "", "<image" + xlink + " xlink:href='" + fifo + image},
      {"an image by http URL", "", "<image href='" + http + image},
      {"an image by a path relative to the current directory", "",
       "<image href='" + fifo.substr(1) + image},
      {"another document's element", "", "<use href='" + fifo + "#a'/>"},
      {"a paint server in another document", "",
       "<rect width='4' height='4' fill='url(" + fifo + "#g)'/>"},
      {"a style sheet by processing instruction",
       "<?xml-stylesheet type='text/css' href='" + fifo + "'?>", ""},
      {"a style sheet by import", "",
       "<style>@import url(" + fifo + "); @import url(" + http + ");</style>"},
      {"a font face", "",
       "<style>@font-face { font-family: F; src: url(" + fifo +
           "); }</style>"
           "<text font-family='F'>a</text>"},
      {"an XInclude", "",
       "<xi:include xmlns:xi='http://www.w3.org/2001/XInclude' href='" + fifo + "' parse='text'/>"},
      {"an external entity", "<!DOCTYPE svg [<!ENTITY e SYSTEM '" + fifo + "'>]>",
       "<text>&e;</text>", true},
      {"an external entity by http URL", "<!DOCTYPE svg [<!ENTITY e SYSTEM '" + http + "'>]>",
       "<text>&e;</text>", true},
      {"an external parameter entity", "<!DOCTYPE svg [<!ENTITY % p SYSTEM '" + fifo + "'> %p;]>",
       "", true},
      {"an external document type", "<!DOCTYPE svg SYSTEM '" + fifo + "'>", ""},
  };
  for (const TReferenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes document = testkit::SvgBytes("width='4' height='4'", c.body, c.prolog);
    auto drawn = std::async(std::launch::async, Draw, document);
    if (drawn.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Blocked opening the FIFO: let it go, and fail.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      ::close(writer);
      ADD_FAILURE() << "the FIFO was opened";
    }
    EXPECT_EQ(drawn.get(), c.refused ? "EInvalidGraphic" : "");
    // Nobody holds the FIFO open for reading.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_EQ(writer, -1);
    EXPECT_EQ(errno, ENXIO);
    if (writer >= 0) ::close(writer);
    EXPECT_FALSE(listener.Connected());
  }
}

TEST(SvgExternalTest, AnImageInsideTheDocumentIsDrawn) {
  // A data: URL is part of the document: the one image reference that
  // resolves. A 1 × 1 opaque red PNG.
  const std::string png =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/"
      "iZk9HQAAAABJRU5ErkJggg==";
  const Bytes document = testkit::SvgBytes(
      "width='2' height='2'", "<image href='data:image/png;base64," + png +
                                  "' width='2' height='2' preserveAspectRatio='none'/>");
  const auto source = OpenSource(std::make_unique<TMemoryBytes>(document));
  const TRowSource& rows = source->Prepare({});
  const TRows row = rows.Rows(0, 0, 0, 8, nullptr);
  EXPECT_EQ(row.data[2], 0xFF);
  EXPECT_EQ(row.data[3], 0xFF);
}

}  // namespace
}  // namespace glyphstrip
