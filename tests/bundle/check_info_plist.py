"""Reads the generated Info.plist as macOS would and checks what Finder and
the Dock rely on: the bundle's identity and version, its icon, and a document
type for every file type the app uploads and for ZIP archives."""
import plistlib
import sys
import unittest

ACCEPTED_EXTENSIONS = {
    "pdf", "docx", "doc", "txt", "md", "csv", "xlsx", "pptx", "html", "epub",
    "png", "jpg", "jpeg", "gif", "webp", "svg", "tiff",
    "mp3", "wav", "m4a", "mp4", "mov", "webm",
}


class InfoPlist(unittest.TestCase):
    path = None

    def setUp(self):
        with open(self.path, "rb") as file:
            self.plist = plistlib.load(file)

    def test_identity_version_and_icon(self):
        expected = {
            "CFBundleIdentifier": "io.corvane.desktop",
            "CFBundleName": "Corvane",
            "CFBundleExecutable": "corvane",
            "CFBundlePackageType": "APPL",
            "CFBundleShortVersionString": "1.0.0",
            "CFBundleVersion": "1.0.0",
            "CFBundleIconFile": "corvane.icns",
        }
        for key, value in expected.items():
            with self.subTest(key=key):
                self.assertEqual(self.plist.get(key), value)

    def test_opens_every_accepted_type_and_zip_as_an_alternative_viewer(self):
        types = self.plist["CFBundleDocumentTypes"]
        extensions = [ext for entry in types for ext in entry["CFBundleTypeExtensions"]]
        self.assertEqual(sorted(extensions), sorted(ACCEPTED_EXTENSIONS | {"zip"}))
        for entry in types:
            with self.subTest(type=entry["CFBundleTypeName"]):
                self.assertEqual(entry["CFBundleTypeRole"], "Viewer")
                self.assertEqual(entry["LSHandlerRank"], "Alternate")
                self.assertTrue(entry["CFBundleTypeMIMETypes"][0])
        zip_type = next(entry for entry in types if entry["CFBundleTypeExtensions"] == ["zip"])
        self.assertEqual(zip_type["LSItemContentTypes"], ["public.zip-archive"])


if __name__ == "__main__":
    InfoPlist.path = sys.argv.pop(1)
    unittest.main()
