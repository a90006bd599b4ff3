// Stands in for a browser in the link-opening test: writes the arguments it was given,
// one a line, beside itself in browser_probe.txt.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring out;
  for (int i = 1; i < count; ++i) out += std::wstring(args[i]) + L"\n";
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring file(path);
  file = file.substr(0, file.find_last_of(L'\\') + 1) + L"browser_probe.txt";
  FILE* f = _wfopen(file.c_str(), L"wb");
  if (!f) return 1;
  fwrite(out.data(), sizeof(wchar_t), out.size(), f);
  fclose(f);
  return 0;
}
