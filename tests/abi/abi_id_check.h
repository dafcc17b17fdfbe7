// One row of an ID table: its name, its 16 bytes and the expected 32 hex
// digits; and the check that reports a mismatch with both byte strings.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include "uid_table.h"

struct UidRow {
  const char* name;
  const char* bytes;
  const char* expectedHex;
};

// A class ID's 16 bytes and the four 32-bit words they are made of, for the
// byte-order tests; KV_CID_WORDS_ROW makes one from a row of
// KV_ABI_CLASS_IDS (dataPluginCID goes with dataPluginCIDWords).
struct ClassIdWords {
  const char* name;
  const char* bytes;
  const uint32_t* words;
};
#define KV_CID_WORDS_ROW(flavour, cid, posixBytes, windowsBytes) {#flavour "::" #cid, flavour::cid, flavour::cid##Words},

inline void expectUidRows(const UidRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    char actual[33];
    for (int b = 0; b < 16; ++b)
      snprintf(actual + 2 * b, 3, "%02X", static_cast<unsigned>(static_cast<uint8_t>(rows[i].bytes[b])));
    EXPECT_STREQ(actual, rows[i].expectedHex) << rows[i].name;
  }
}
