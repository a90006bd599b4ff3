#!/bin/sh
# The recorder engine's tests run as two programs: the prefix tells one it runs on Windows 10 and
# the other that it runs on Windows 7.
set -e
"$1" reg add 'HKCU\Software\Wine\AppDefaults\recording_engine_win_tests.exe' /v Version /t REG_SZ /d win10 /f
"$1" reg add 'HKCU\Software\Wine\AppDefaults\recording_engine_win7_tests.exe' /v Version /t REG_SZ /d win7 /f
