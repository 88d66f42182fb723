#pragma once

// Address of a GL extension entry point that the GL library does not export directly; null when the driver has none.
// Call with a context current.
void* OsGLGetProcAddress(const char* name);
