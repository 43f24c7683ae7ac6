/* radio.dll: the platform's geodesy and sun library (a stand-in of this project for tests).
   C calling convention; degrees with north and east positive, kilometres, decimal UTC hours. */
#ifndef QUILOR_RADIO_H
#define QUILOR_RADIO_H

#if defined(_WIN32) && defined(RADIO_CONSTRUCTION)
#define RADIO_API __declspec(dllexport)
#elif defined(_WIN32)
#define RADIO_API __declspec(dllimport)
#else
#define RADIO_API
#endif

#if defined(_WIN32)
#define RADIO_CC __cdecl
#else
#define RADIO_CC
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when the text is no valid 4- or 6-character locator (outputs then untouched). */
RADIO_API int RADIO_CC locator_vers_position(const char *locator, double *latitude, double *longitude);
/* Writes the point's locator of precision characters (4 or 6) and a NUL: precision + 1 bytes. */
RADIO_API void RADIO_CC position_vers_locator(double latitude, double longitude, char *sortie, int precision);
RADIO_API double RADIO_CC distance_km(double lat1, double lon1, double lat2, double lon2);
RADIO_API double RADIO_CC azimut_deg(double lat1, double lon1, double lat2, double lon2);
RADIO_API void RADIO_CC point_grand_cercle(double lat1, double lon1, double lat2, double lon2,
                                           double fraction, double *latitude, double *longitude);
RADIO_API void RADIO_CC position_soleil(int annee, int mois, int jour, double heures_utc,
                                        double *latitude, double *longitude);
RADIO_API double RADIO_CC hauteur_soleil(double latitude, double longitude,
                                         double latitude_soleil, double longitude_soleil);
/* 1 rise and set written (UTC hours, reduce modulo 24); 2 the sun does not set; 0 it does not rise. */
RADIO_API int RADIO_CC lever_coucher_soleil(int annee, int mois, int jour, double latitude, double longitude,
                                            double *lever, double *coucher);

#ifdef __cplusplus
}
#endif

#endif
