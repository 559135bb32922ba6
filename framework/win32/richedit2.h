#pragma once
// Loads the rich edit control libraries (version 1 and RICHED20.DLL) once; true when the
// version 2 library is available.
bool InitRichEdit2();
