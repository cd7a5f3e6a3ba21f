// The manifest as the system's XML reader reads it: elements only, in any encoding the
// manifest declares; beside the text rule that answers where the reader is missing.
#include <gtest/gtest.h>

#include "VirtualStore.h"

TEST(VirtualStoreWin, OnlyAnElementDeclaresALevelWhateverTheEncoding) {
  const std::string Level = "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>";
  const auto Utf16 = [](const std::string& Ascii, bool Little) {
    std::string Bytes = Little ? "\xFF\xFE" : "\xFE\xFF";
    for (char C : Ascii) Bytes += Little ? std::string{C, '\0'} : std::string{'\0', C};
    return Bytes;
  };
  const std::string Assembly = "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">";
  struct Row {
    const char* Case;
    std::string Manifest;
    bool Declares;
  };
  const Row Rows[] = {
      {"the element", Assembly + "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>" +
                          Level + "</requestedPrivileges></security></trustInfo></assembly>",
       true},
      {"with a namespace prefix", Assembly + "<ms_asmv2:trustInfo xmlns:ms_asmv2=\"urn:schemas-microsoft-com:asm.v2\">"
                                             "<ms_asmv2:requestedExecutionLevel level=\"asInvoker\"/></ms_asmv2:trustInfo></assembly>",
       true},
      {"commented out, as Visual Studio's template leaves it", Assembly + "<!-- " + Level + " --></assembly>", false},
      {"character data", Assembly + "<a><![CDATA[" + Level + "]]></a></assembly>", false},
      {"escaped text", Assembly + "<a>&lt;requestedExecutionLevel/&gt;</a></assembly>", false},
      {"attribute text", Assembly + "<a note=\"requestedExecutionLevel\"/></assembly>", false},
      {"UTF-16, little-endian", Utf16(Assembly + Level + "</assembly>", true), true},
      {"UTF-16, big-endian", Utf16(Assembly + Level + "</assembly>", false), true},
      {"UTF-16 with the element commented out", Utf16(Assembly + "<!--" + Level + "--></assembly>", true), false},
      {"UTF-8 with its mark and declaration", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Assembly + Level +
                                                  "</assembly>",
       true},
      {"no manifest", "", false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    EXPECT_EQ(XmlManifestDeclaresExecutionLevel(R.Manifest), R.Declares);
    // The text rule, which answers without the reader, agrees on every well-formed manifest.
    EXPECT_EQ(ManifestDeclaresExecutionLevel(R.Manifest), R.Declares);
  }
  // Not well formed: only the elements before the fault count, and no entity of a document
  // type definition expands into an element.
  EXPECT_TRUE(XmlManifestDeclaresExecutionLevel(Assembly + Level + "<a></b></assembly>"));
  EXPECT_FALSE(XmlManifestDeclaresExecutionLevel(Assembly + "<a></b>" + Level + "</assembly>"));
  EXPECT_FALSE(XmlManifestDeclaresExecutionLevel("<!DOCTYPE assembly [<!ENTITY x \"" + Level + "\">]>" + Assembly +
                                                 "&x;</assembly>"));
}
