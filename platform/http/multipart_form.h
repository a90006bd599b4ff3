#pragma once
// A multipart/form-data body: text fields and one file part each, written as they
// are (no transfer encoding), with a boundary that occurs in none of the values.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TMultipartFormData {
 public:
  // `makeBoundary` gives candidate boundaries (tests fix them); by default random.
  explicit TMultipartFormData(std::function<std::string()> makeBoundary = {});

  void AddField(std::string_view name, std::string_view value);
  // Only the base name of `fileName` is sent (a full path would carry the user's
  // name); empty sends a part without a file name.
  void AddFile(std::string_view name, std::string_view fileName, std::string_view contentType,
               std::string data);

  // Fixes the boundary on the first call.
  const std::string& Body();
  std::string ContentType();

  static std::string RandomBoundary();

 private:
  struct TPart {
    std::string Name;
    std::string FileName;
    std::string ContentType;
    std::string Data;
    bool IsFile = false;
  };
  void Build();

  std::function<std::string()> FMakeBoundary;
  std::vector<TPart> FParts;
  std::string FBoundary;
  std::string FBody;
  bool FBuilt = false;
};

// The last path component (either separator) with quotes and control characters
// replaced, safe inside a quoted header parameter.
std::string MultipartFileName(std::string_view path);

}  // namespace qv
