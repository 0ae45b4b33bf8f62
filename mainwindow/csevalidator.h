#pragma once
// The outside "CSE HTML Validator" is a Windows library ("CSEVALIDATOR.DLL");
// no such library exists on this system.

// Load status: 0 loaded, 1 library not found, 2 found but unusable. Always
// 1 here (asked again on every call, as after an installation).
int LoadCseLibrary();

// The message the CSS HTML Validator command shows for a load status.
inline constexpr char16_t MsgCseNotAvailable[] =
    u"CSE Validator not found.\r\n\r\nIt is a Windows program and is not available on Linux.";
