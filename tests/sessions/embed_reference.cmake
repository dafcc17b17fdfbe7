# Turns reference.txt into a C++ string literal for sessions_test.cpp, so that
# the test program carries its reference wherever it runs (Wine, qemu).
#   cmake -DIN=reference.txt -DOUT=session_reference.inc -P embed_reference.cmake
file(READ ${IN} text)
file(WRITE ${OUT}.tmp "// Made from reference.txt by embed_reference.cmake.\nR\"kvref(${text})kvref\"\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
