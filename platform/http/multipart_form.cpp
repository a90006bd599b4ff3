/*
 * Assembles the body and the matching content type of a multipart/form-data request in memory. The
 * Add methods store cleaned parts and mark any earlier build as stale; the first later call to
 * Body or ContentType runs Build, which picks a boundary and joins the parts in the order they
 * were added. Both getters share that one build, so the header and the body carry the same
 * boundary as long as no part is added between the two calls.
 */
#include "platform/http/multipart_form.h"

#include <random>

namespace qv {

namespace {

// Form names are ours, but keep them from breaking out of the quotes all the same.
std::string QuotedSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The unsigned type matters: bytes of 0x80 and above would be negative as a signed char, pass
  // the test against 0x20 and turn into underscores, which would ruin UTF-8 names.
  for (unsigned char c : text) out += (c < 0x20 || c == 0x7F || c == '"') ? '_' : char(c);
  return out;
}

}  // namespace

std::string MultipartFileName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return QuotedSafe(path);
}

std::string TMultipartFormData::RandomBoundary() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device device;
  std::string boundary = "----QvFormBoundary";
  for (int i = 0; i < 24; ++i) boundary += kDigits[device() & 15];
  return boundary;
}

TMultipartFormData::TMultipartFormData(std::function<std::string()> makeBoundary)
    : FMakeBoundary(makeBoundary ? std::move(makeBoundary) : RandomBoundary) {}

void TMultipartFormData::AddField(std::string_view name, std::string_view value) {
  FParts.push_back({QuotedSafe(name), {}, {}, std::string(value), false});
  FBuilt = false;
}

void TMultipartFormData::AddFile(std::string_view name, std::string_view fileName,
                                 std::string_view contentType, std::string data) {
  FParts.push_back({QuotedSafe(name), MultipartFileName(fileName), QuotedSafe(contentType),
                    std::move(data), true});
  FBuilt = false;
}

void TMultipartFormData::Build() {
  if (FBuilt) return;
  for (;;) {
    // An empty candidate, or one found in a part's data, is dropped and another is asked for, so a
    // supplied generator must not keep returning such a value.
    FBoundary = FMakeBoundary();
    bool clash = FBoundary.empty();
    for (const TPart& part : FParts)
      clash = clash || part.Data.find(FBoundary) != std::string::npos;
    if (!clash) break;
  }
  FBody.clear();
  for (const TPart& part : FParts) {
    FBody += "--" + FBoundary + "\r\n";
    FBody += "Content-Disposition: form-data; name=\"" + part.Name + "\"";
    if (!part.FileName.empty()) FBody += "; filename=\"" + part.FileName + "\"";
    FBody += "\r\n";
    if (part.IsFile && !part.ContentType.empty())
      FBody += "Content-Type: " + part.ContentType + "\r\n";
    FBody += "\r\n";
    FBody += part.Data;
    FBody += "\r\n";
  }
  FBody += "--" + FBoundary + "--\r\n";
  FBuilt = true;
}

const std::string& TMultipartFormData::Body() {
  Build();
  return FBody;
}

std::string TMultipartFormData::ContentType() {
  Build();
  return "multipart/form-data; boundary=" + FBoundary;
}

}  // namespace qv
