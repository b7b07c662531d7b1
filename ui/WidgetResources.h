#pragma once

// The icons and pictures are compiled into the static widgets library, whose
// resource object nothing names: every window that shows them calls this
// first so the linker keeps them.
void initWidgetResources();
