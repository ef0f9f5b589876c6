/* User-interface library: CDspInfo, the device family catalogue. For each of
 * the six processor families it knows the seed folder, the help file and the
 * resource library, and which family a device name belongs to. It also
 * computes the two base folders the other classes build paths from: the
 * library's own folder (with a trailing "/") and the installation root (six
 * levels above it, normalised, without a trailing "/").
 *
 * A family's seed folder is the key of that family in section "Current seed
 * path" of vell.ini in the library's folder, when set; otherwise the
 * installation root + "/packages/kor/orvane/config/cdb". Included through
 * CfgLaunch.h. */
#ifndef CFGLAUNCH_DSPINFO_H
#define CFGLAUNCH_DSPINFO_H

#include <vector>

#include "../CfgLaunch.h"

/* One processor family of the catalogue. */
struct CFGLAUNCH_API VELL_DspInfo {
    CString family;        /* "VQ900K95XX", ... */
    CString seedPath;      /* folder of the family's seed databases */
    CString helpFile;      /* installation root + the family's help file */
    CString resourceFile;  /* installation root + the family's resource library */
    CString helpFileAlt;   /* the same as helpFile */
};

/* The catalogue's records in table order; read-only for callers. */
typedef std::vector<VELL_DspInfo> VELL_DspInfoList;

class CFGLAUNCH_API CDspInfo : public CWnd {
public:
    /* Builds the whole catalogue (reads vell.ini once per family). */
    CDspInfo();
    ~CDspInfo() override;

    /* The family of a device name by its digits: "95", then "36", then
     * anything without "33" gives the K89 family, else the K33 family. */
    CString FindDspName(const char *device) const;
    /* The seed folder of a family (case ignored), owned by the catalogue;
     * null, after the message box "CDspInfo::FindProductSeedPath() Unable to
     * open file due to invalid registry entries!", when the family is not
     * catalogued. */
    const char *FindProductSeedPath(const char *family) const;
    const VELL_DspInfoList &GetDspInfoList() const;
    /* The help file / resource library of a family (exact case), or "". */
    CString GetHelpFile(const char *family) const;
    CString GetResourceFile(const char *family) const;
    CString GetInstallRoot() const;
    CString GetModuleInstallDir() const;

private:
    void InitDspInfo();
    void InitInstallDirectories();
    CString GetIniSeedPath(const char *family) const;

    VELL_DspInfoList list_;
    CString installRoot_;
    CString moduleDir_;
};

#endif
