// Named constants a resource script may use in numbers and styles.
#pragma once

#include <cstdint>
#include <string>

namespace rc {

bool LookUpConstant(const std::string& name, std::uint32_t& value);

} // namespace rc
