// bluetooth under Wine with a stand-in adapter whose connection waits for the test.
#include "bluetooth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "commun.h"
#include "test/fenetre.h"

namespace {

const std::string Fixture = Temporaire("bluetooth_test_fixture.txt");
const std::string Journal = Temporaire("bluetooth_test_journal.txt");

// The first QlrBtQuestion line gives one pairing question and the second gives 0, so a correct
// window shows a single box. QlrBtConnecte stays blocked on the named event until the test sets
// it.
const char Adaptateur[] =
    "QlrBtEtat\t=>\t1\tAdaptateur prêt.\n"
    "QlrBtAppareil\t0\t=>\t3\tTéléphone\tA4:C3:F0:11:22:33\ttéléphone\n"
    "QlrBtAppareil\t1\t=>\t7\t\t00:1A:7D:DA:71:13\tcasque\n"
    "QlrBtConnecte\t*\t=>\t1 attendre=essai-bt-relier\tRelié.\n"
    "QlrBtQuestion\t=>\t1\tLe code 123456 est-il affiché sur l'appareil ?\n"
    "QlrBtQuestion\t=>\t0\n";

void Fixer(const std::string &texte) { FixerDoublure(Fixture, texte, Journal); }

TEST(FenetreBluetooth, APairingQuestionDuringASlowConnectGivesOneBoxAndEnterWaits) {
  Fixer(Adaptateur);
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "essai-bt-relier");
  HWND f = OuvrirBluetooth(GetModuleHandleA(nullptr));
  ASSERT_NE(f, nullptr);
  Bluetooth *b = EtatBluetooth();
  ASSERT_EQ(b->nombre, 2);
  // The connected, paired, low-energy headset.
  SendMessageA(GetDlgItem(f, IdAppareils), LB_SETCURSEL, 1, 0);
  // LB_SETCURSEL does not send LBN_SELCHANGE to the parent, so the test sends it by hand to make
  // the buttons follow the selection.
  SendMessageA(f, WM_COMMAND, MAKEWPARAM(IdAppareils, LBN_SELCHANGE), 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(f, IdInternet)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(f, IdDeconnecter)));
  SendMessageA(GetDlgItem(f, IdAppareils), LB_SETCURSEL, 0, 0);
  SendMessageA(f, WM_COMMAND, MAKEWPARAM(IdAppareils, LBN_SELCHANGE), 0);
  std::atomic<int> boites{0};
  std::atomic<bool> fini{false};
  // MessageBoxA blocks the window's thread inside its own loop, so the box has to be answered from
  // another thread. The counter and the stop flag are atomic because both threads use them.
  std::thread t([&] {
    while (!fini)
      if (!Repondre("Appairage Bluetooth", IDYES, 100).empty()) boites++;
  });
  SendMessageA(f, WM_COMMAND, IdRelier, 0);
  ASSERT_EQ(b->travail.occupe, 1);
  MSG m = {};
  m.hwnd = GetDlgItem(f, IdAppareils);
  m.message = WM_KEYDOWN;
  m.wParam = VK_RETURN;
  TraiterMessageBluetooth(&m);  // busy: the posted "Relier" is ignored
  // Pumping while the connection is still held lets the question timer fire repeatedly, which is
  // when a second box would show up.
  Pomper(1200);
  SetEvent(e);
  for (int i = 0; i < 300 && b->travail.occupe; i++) Pomper(10);
  fini = true;
  // The thread holds references to boites and fini, so it must end before they are checked and go
  // out of scope.
  t.join();
  EXPECT_EQ(boites, 1);
  std::string j = LireFichier(Journal);
  // A count of one shows that the Enter key started no second connection; 220 is the size of the
  // buffer handed over by the job.
  EXPECT_EQ(Occurrences(j, "QlrBtConnecte\tA4:C3:F0:11:22:33\t220\n"), 1u);
  EXPECT_EQ(Occurrences(j, "QlrBtReponse\t1\n"), 1u);
  EXPECT_STREQ(b->etat, "Relié.");
  DestroyWindow(f);
  Pomper(20);
  CloseHandle(e);
}

TEST(ProgrammeBluetooth, ClosingWhileTheScanWaitsExitsCleanly) {
  // The adapter is ready and no device is listed, so creating the window starts the scan by
  // itself, and that scan waits for the event.
  Fixer("QlrBtEtat\t=>\t1\tAdaptateur prêt.\nQlrBtCherche\t=>\t0 attendre=essai-bt-scan\n");
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "essai-bt-scan");
  std::string ligne = "\"" QUILOR_BIN_DIR "/bluetooth.exe\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(nullptr, &ligne[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND f = nullptr;
  // The window belongs to another process and is found by its class name, tried 300 times at 20
  // ms, or about six seconds.
  for (int i = 0; i < 300 && !f; i++, Sleep(20)) f = FindWindowA("AppareilsBT", nullptr);
  ASSERT_NE(f, nullptr);
  Sleep(200);
  PostMessageA(f, WM_COMMAND, IdFermer, 0);
  for (int i = 0; i < 500 && IsWindow(f); i++) Sleep(20);  // a loaded machine can take seconds
  EXPECT_FALSE(IsWindow(f));
  // The window is gone but the process must still be running, because ExecuterBluetooth waits for
  // the blocked scan before it returns.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 300), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  // Starting from 99 keeps a failed GetExitCodeProcess from passing as exit code 0.
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(e);
  EXPECT_NE(LireFichier(Journal).find("QlrBtCherche\t=>\t0\n"), std::string::npos);
}

}  // namespace
