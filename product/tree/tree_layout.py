"""What the stand-in product's folder holds: every file, where it lives, what
kind of content it carries and the version the file manifest gives it.

The product's own programs and libraries are built by CMake and handed to
make_tree.py as "relative path=built file" pairs; IMAGES names every one of
them so that a missing or extra image fails the build. Everything else is
generated data, described by DATA: one row per file or per group of files.
"""

# The number of files the product ships; the file manifest lists exactly these.
FILE_COUNT = 311

# Language folders below i18n, one per language the installer offers.
LANGUAGES = ["en", "zh-TW", "zh-CN", "tr", "pt", "es", "ru", "vi", "hi"]

# Programs and libraries of the product (built, signed images).
IMAGES = [
    "VIRiziRozo.exe",
    "Uninstall.exe",
    "MenuEx.dll",
    "MenuEx64.dll",
    "Devavirozir.dll",
    "Norvaleutil.dll",
    "VXVer.dll",
    "i18n.dll",
    "Mendbolt.exe",
    "LiveUpdateNorvale.exe",
    "NorvaleVsLiveUpd.exe",
    "NorvaleDownloads.exe",
    "Quillnote.exe",
    "partrenew.exe",
    "RIZedazadu.exe",
    "safemon\\RURavuZuze.exe",
    "safemon\\NorvaleTray.exe",
    "safemon\\RIDezidaVuzizir.exe",
    "safemon\\NorvaleSPTool.exe",
    "safemon\\SomProxy.dll",
    "filemon\\NorvaleAvFlt.dll",
    "deepscan\\qutmload.dll",
    "deepscan\\bapi.dll",
    "ipc\\DrvUtility.dll",
    "ipc\\sbmon.dll",
    "SoftMgr\\NorvaleSoftMgrS.dll",
    "i18n\\default\\UrlSettings.dll.locale",
]

# Versions the manifest records for data files; images carry the product's.
DB_VERSION = "2026.12.10.3"
RULES_VERSION = "12.0.0.1042"


def _group(pattern, names, kind, size, version=None):
    return [(pattern % name, kind, size, version) for name in names]


def _numbered(pattern, count, kind, size, version=None):
    return [(pattern % i, kind, size, version) for i in range(1, count + 1)]


# Rows: (relative path, content kind, approximate size in bytes, version or
# None for the product's version). Kinds are the generators of make_tree.py.
DATA = (
    # Product folder.
    [
        ("cacert.pem", "pem", 220_000, None),
        ("Norvalebps.dat", "records", 1_600_000, DB_VERSION),
        ("license.rtf", "rtf", 96_000, None),
        ("readme.txt", "prose", 14_000, None),
        ("privacy.htm", "html", 48_000, None),
        ("eula.htm", "html", 72_000, None),
        ("product.xml", "xml", 6_000, None),
    ]
    # Language files the installer copies next to the monitor programs.
    + [("i18n\\%s\\safemon\\wd.ini" % code, "lang_ini", 18_000, None) for code in LANGUAGES]
    + [("i18n\\%s\\safemon\\wdk.ini" % code, "lang_ini", 7_000, None) for code in LANGUAGES]
    # Configuration and skins.
    + [
        ("config\\newui\\themes\\default\\theme.xml", "theme", 0, None),
        ("config\\config.xml", "xml", 24_000, None),
        ("config\\policies.xml", "xml", 38_000, None),
        ("config\\trustlist.xml", "xml", 1_500_000, RULES_VERSION),
        ("config\\filetypes.ini", "ini", 30_000, None),
        ("config\\scanexclude.ini", "ini", 9_000, None),
        ("config\\netrules.dat", "records", 900_000, RULES_VERSION),
    ]
    + _group("config\\defaultskin\\%s.xml",
             ["MiniUI", "MainUI", "ScanUI", "SettingUI", "TrayMenu", "PopupUI", "QuarantineUI",
              "LogUI", "UpdateUI", "AboutUI", "ToolboxUI", "FirewallUI", "SandboxUI",
              "SoftMgrUI", "NetSpeedUI"], "xml", 26_000)
    + _group("config\\newui\\themes\\default\\%s.png",
             ["bg_main", "bg_title", "bg_status_safe", "bg_status_risk", "bg_status_danger",
              "btn_scan_normal", "btn_scan_hover", "btn_scan_down", "btn_fix_normal",
              "btn_fix_hover", "btn_close_normal", "btn_close_hover", "btn_min_normal",
              "btn_min_hover", "btn_menu_normal", "btn_menu_hover", "tab_home", "tab_protect",
              "tab_tools", "tab_softmgr", "icon_shield", "icon_firewall", "icon_web",
              "icon_usb", "icon_mail", "icon_download", "icon_sandbox", "icon_netspeed",
              "icon_cleaner", "icon_repair", "progress_bg", "progress_fg", "check_on",
              "check_off", "switch_on", "switch_off", "tray_safe", "tray_risk",
              "logo_large", "logo_small"], "png", 75_000)
    + _group("config\\newui\\themes\\default\\%s.css",
             ["main_style", "popup_style", "toolbox_style"], "css", 16_000)
    # Real-time monitor data and the browser extension.
    + [
        ("safemon\\netprotect.dat", "records", 1_400_000, RULES_VERSION),
        ("safemon\\urlcache.dat", "opaque", 900_000, DB_VERSION),
        ("safemon\\monrules.xml", "xml", 1_200_000, RULES_VERSION),
        ("safemon\\usbrules.ini", "ini", 12_000, None),
        ("safemon\\popmsg.htm", "html", 20_000, None),
        ("safemon\\webprotection_firefox\\chrome.manifest", "manifest", 1_200, None),
        ("safemon\\webprotection_firefox\\install.rdf", "xml", 2_800, None),
        ("safemon\\webprotection_firefox\\bootstrap.js", "js", 9_000, None),
        ("safemon\\webprotection_firefox\\content\\overlay.xul", "xml", 5_000, None),
        ("safemon\\webprotection_firefox\\content\\webprotect.js", "js", 42_000, None),
        ("safemon\\webprotection_firefox\\content\\urlcheck.js", "js", 28_000, None),
        ("safemon\\webprotection_firefox\\content\\warning.html", "html", 7_000, None),
        ("safemon\\webprotection_firefox\\content\\warning.css", "css", 4_000, None),
        ("safemon\\webprotection_firefox\\skin\\toolbar.png", "png", 9_000, None),
        ("safemon\\webprotection_firefox\\skin\\danger.png", "png", 14_000, None),
        ("safemon\\webprotection_firefox\\locale\\strings.properties", "ini", 6_000, None),
        ("safemon\\webprotection_firefox\\defaults\\prefs.js", "js", 2_000, None),
    ]
    + _group("safemon\\sound\\%s.wav", ["alert", "blocked", "scan_done", "update_done"], "wav",
             180_000)
    # File filter rules.
    + [
        ("filemon\\filter.ini", "ini", 5_000, None),
        ("filemon\\avfltrules.dat", "records", 600_000, RULES_VERSION),
    ]
    # Deep scan engine and its signature databases.
    + [
        ("deepscan\\engine.ini", "ini", 4_000, None),
        ("deepscan\\cloudrules.xml", "xml", 2_500_000, RULES_VERSION),
        ("deepscan\\whitelist.dat", "records", 2_600_000, DB_VERSION),
        ("deepscan\\heuristic.dat", "records", 1_800_000, DB_VERSION),
    ]
    + _numbered("deepscan\\sigdb\\vxsig_%03d.dat", 24, "records", 600_000, DB_VERSION)
    + _numbered("deepscan\\sigdb\\vxpack_%03d.cab", 12, "opaque", 450_000, DB_VERSION)
    # Inter-process and sandbox rules.
    + [
        ("ipc\\sbrules.xml", "xml", 900_000, RULES_VERSION),
        ("ipc\\sbmon.ini", "ini", 3_000, None),
        ("ipc\\drivers.ini", "ini", 2_500, None),
    ]
    # Software manager: catalogue, category pages and application icons.
    + [
        ("SoftMgr\\catalog.xml", "xml", 7_000_000, DB_VERSION),
        ("SoftMgr\\categories.xml", "xml", 40_000, DB_VERSION),
        ("SoftMgr\\softmgr.ini", "ini", 3_000, None),
        ("SoftMgr\\rankings.dat", "records", 400_000, DB_VERSION),
    ]
    + _numbered("SoftMgr\\icons\\app_%03d.png", 52, "png", 24_000, DB_VERSION)
    + _group("SoftMgr\\html\\%s.htm",
             ["index", "detail", "update", "uninstall", "ranking", "search", "category",
              "download"], "html", 22_000)
    + _group("SoftMgr\\html\\%s.js", ["softmgr", "list", "jquery_min"], "js", 60_000)
    + _group("SoftMgr\\html\\%s.css", ["softmgr_style", "list_style"], "css", 14_000)
    # Help pages.
    + _group("help\\%s.htm",
             ["index", "install", "scan", "realtime", "firewall", "webprotect", "usb",
              "sandbox", "quarantine", "update", "settings", "toolbox", "softmgr", "netspeed",
              "faq", "contact", "shortcuts", "troubleshoot", "glossary", "whatsnew"],
             "html", 120_000)
    + _numbered("help\\images\\help_%02d.png", 26, "png", 50_000)
    + [("help\\help.css", "css", 8_000, None), ("help\\toc.xml", "xml", 12_000, None)]
    # Toolbox plug-ins' data.
    + _numbered("toolbox\\plugins\\plugin_%02d.zip", 10, "zip", 240_000, DB_VERSION)
    + [("toolbox\\toolbox.xml", "xml", 18_000, None)]
)
