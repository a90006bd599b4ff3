/*
 * Turns a failed request into one translated sentence chosen by the kind of failure, with the
 * detail that helps with that kind in brackets.
 */
#include "online/http_failure_text.h"

#include "app/message_texts.h"

namespace qv {

std::string HttpFailureText(const EHttpError& error) {
  const auto withCode = [&](const std::string& sentence) {
    // Code 0 stands for no code: 5 gives the sentence and (5), 0 the sentence alone.
    return error.Code() ? sentence + " (" + std::to_string(error.Code()) + ")" : sentence;
  };
  switch (error.Kind()) {
    case THttpErrorKind::hekStatus:
      // The one refusal that says what to change: the file, not the time.
      if (error.Code() == 413) return NetFileTooLarge + " (" + error.what() + ")";
      return NetErrorStatus + " (" + error.what() + ")";
    case THttpErrorKind::hekRedirect:
      return NetRedirected + " (" + error.what() + ")";
    case THttpErrorKind::hekTooManyRedirects:
      // Built from the code alone, so a 302 reads HTTP/1.1 302, without the text of what().
      return NetTooManyRedirects + " (HTTP/1.1 " + std::to_string(error.Code()) + ")";
    case THttpErrorKind::hekInvalid:
      return NetInvalidReply + " (" + error.what() + ")";
    case THttpErrorKind::hekTooLarge:
      return NetInvalidReply;
    case THttpErrorKind::hekTLS:
      return withCode(NetCertificateRefused);
    case THttpErrorKind::hekTimeout:
      return withCode(NetTimeout);
    case THttpErrorKind::hekConnection:
      return withCode(NetConnectionFailed);
    case THttpErrorKind::hekAborted:
    case THttpErrorKind::hekRequest:
      break;
  }
  return error.what();  // said by this program itself, not by a server
}

}  // namespace qv
