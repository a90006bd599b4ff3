// Stands in for the downloaded setup program: writes the arguments it was given, one a
// line, into a file beside itself named after itself with ".args" added.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string out;
  for (int i = 1; i < count; ++i) {
    char text[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, args[i], -1, text, sizeof text - 1, nullptr, nullptr);
    out += std::string(text) + "\n";
  }
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  FILE* f = _wfopen((std::wstring(path) + L".args").c_str(), L"wb");
  if (!f) return 1;
  fwrite(out.data(), 1, out.size(), f);
  fclose(f);
  return 0;
}
