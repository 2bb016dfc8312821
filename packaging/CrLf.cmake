# Copies IN to OUT with every line ended by CR LF, byte for byte otherwise (no variable is
# replaced, unlike configure_file): cmake -DIN=... -DOUT=... -P CrLf.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
