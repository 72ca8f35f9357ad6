// What the search dialog template "ZEPHO" must hold, byte for byte, and a
// reader that checks a template's bytes against it. Shared by the test that
// loads the resource under Wine and the native test that reads the DLL file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Every difference between `bytes` and the search dialog's template, one
// line each (header fields, controls, overrun, bytes left over); empty when
// the template is exactly the search dialog's.
std::vector<std::string> SearchDialogTemplateDifferences(std::span<const std::uint8_t> bytes);
