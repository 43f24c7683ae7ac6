/*
 * Turns text into a port number by hand, clamping long digit strings instead of overflowing.
 */
#include "echo_port.h"

int LirePortEcho(const char* texte, int* port) {
  if (!texte) {
    *port = kPortEchoDefaut;
    return 1;
  }
  const char* p = texte;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  int signe = 1;
  if (*p == '+' || *p == '-') signe = *p++ == '-' ? -1 : 1;
  // Ten nines still pass the guard below as 9999999999, so 64 bits are needed.
  long long valeur = 0;
  for (; *p >= '0' && *p <= '9'; p++)
    if (valeur < 1000000000) valeur = valeur * 10 + (*p - '0');
  if (valeur > 2147483647) valeur = 2147483647;
  *port = static_cast<int>(signe * valeur);
  return *port >= 0 && *port <= 65535;
}
