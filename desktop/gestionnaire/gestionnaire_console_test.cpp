// gestionnaire's console words under Wine, answered on a pipe without a window.
#include <windows.h>

#include <gtest/gtest.h>

#include "programme.h"

TEST(GestionnaireConsole, ListeAndChargeWithoutTheLibrary) {
  SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", "1");
  DWORD code;
  EXPECT_EQ(SortieConsole("gestionnaire.exe", "liste", &code), "0 programme(s) ; reseau : sans carte\r\n");
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(SortieConsole("gestionnaire.exe", "charge", &code), "0 coeur(s), moyenne -1 %\r\n");
  EXPECT_EQ(code, 0u);
  SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", nullptr);
}
