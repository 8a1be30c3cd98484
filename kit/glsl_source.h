// The text that GL compiles for one shader stage, and the compiler's messages about it in the
// file's own terms. Relies on nothing but the standard library; kit/gl_glsl_prog uses it.
//
// stageText(code, lines) puts `lines` ("#define" lines) ahead of the code, after its own
// "#version" line when it has one, and then a "#line" directive, so that the compiler counts
// the code's lines as the file does. namedLog(label, name, log) puts the stage's label before
// each line of the compiler's log and the file's name in place of the source number ("0:3(1):
// error" becomes "FRAGMENT: blur.frag:3(1): error"), each line of the log once and no empty
// ones. unreadableByte names the first byte of the code that GLSL cannot read.
#pragma once

#include <string>

namespace kit::gl {

std::string stageText(const std::string& code, const std::string& lines);

std::string namedLog(const std::string& label, const std::string& name, const std::string& log);

// "NAME:LINE(COLUMN): error: byte 0xXX is not ASCII, which GLSL code must be" for a byte past
// ASCII outside comments, "... byte 0xXX is a control character, which GLSL code must not hold"
// for a NUL anywhere or, outside comments, a control character other than white space (tab,
// line end, vertical tab, form feed, carriage return); empty when the code has no such byte.
std::string unreadableByte(const std::string& name, const std::string& code);

}  // namespace kit::gl
