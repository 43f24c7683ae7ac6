#pragma once

constexpr int kPortEchoDefaut = 7777;

// The port argument read as atoi does (blanks, sign, digits up to the first other character;
// no digit gives 0). 1 when it is a port (0 to 65535), else 0; *port holds the number read,
// saturated, for the refusal line.
int LirePortEcho(const char* texte, int* port);
