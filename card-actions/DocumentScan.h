#pragma once

// Scanning paper documents into image cards: no scanner is offered on this desktop, so
// nothing asks for one.
namespace pinora::DocumentScan {

inline constexpr bool isAvailable = false;

} // namespace pinora::DocumentScan
