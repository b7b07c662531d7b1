#pragma once

// A control's "Tag" property holds, as text, the ID or index of what the
// control shows: the category being edited, the word asked.
inline constexpr char tagProperty[] = "Tag";
