/*
 * Holds the long fixed texts of the program as four constant strings: a German guide in HTML, and
 * an about text, a German licence text and an English note on TreeTagger in plain text with
 * explicit line breaks. There is no logic here. The pointers are set at compile time, so other
 * code may read them even while static objects are still being built, and nobody frees them. A
 * const at namespace scope is private to its source file unless an extern declaration is already
 * in view, so the include has to stay above the definitions. Umlauts and typographic quotes stand
 * in plain char literals, so their bytes follow the compiler's execution character set, and a
 * reader has to decode them accordingly.
 */
#include "texts.h"

namespace lexmora {

// A raw literal: line breaks and quotes count as typed, backslash escapes do not work, and the
// first closing parenthesis directly followed by a straight double quote ends the text. The quotes
// inside are typographic, which keeps clear of that. Literal angle brackets have to be written as
// entities, as in &lt;UnKnown&gt;, or an HTML reader takes them for a tag and drops the word.
// Within the pre block blanks and line breaks are shown as they stand, so the sample list must not
// be re-indented.
const char* const kHelpGuideHtml = R"(
<p><b>Kurzanleitung</b></p>
<p><b>1. Was installiert sein muss</b></p>
<p>Lexmora ruft für jede Textdatei den Tagger TreeTagger auf. Dafür werden benötigt:</p>
<ul>
<li>ein Perl-Interpreter (der Tokenizer von TreeTagger ist ein Perl-Skript),</li>
<li>eine TreeTagger-Installation mit dem Programm <i>tree-tagger</i> im Ordner <i>bin</i>,
dem Tokenizer <i>tokenize.pl</i> im Ordner <i>cmd</i> (aktuelle UTF-8-Ausgaben:
<i>utf8-tokenize.perl</i>) und der deutschen Parameterdatei <i>german.par</i> im Ordner
<i>lib</i>,</li>
<li>eine Batch-Vorlage: <i>batchvorl_g.cfg</i> im Programmordner von Lexmora oder die auf der
Seite <b>Controls</b> gewählte.</li>
</ul>
<p>Wählen Sie auf der Seite <b>Controls</b> mit der Schaltfläche <b>[...]</b> das Programm
<i>tree-tagger</i> im Ordner <i>bin</i> Ihrer Installation. Der Pfad wird sofort gespeichert und
beim nächsten Start wieder geladen. Mit <b>Check TreeTagger-Functionality</b> prüfen Sie, ob
die Dateien, die die Vorlage nennt (Parameterdatei, Tokenizer, ...), und Perl gefunden werden;
die Prüfung nennt jede fehlende Datei.</p>
<p>Für eine aktuelle UTF-8-Ausgabe von TreeTagger (mit <i>cmd/utf8-tokenize.perl</i>) wählen
Sie unter <b>Batch template</b> mit <b>[...]</b> die mitgelieferte Vorlage
<i>batchvorl_g_utf8.cfg</i>; <b>Default template</b> kehrt zur Standardvorlage zurück. Die Wahl
gilt für Vorschau, Lauf und Prüfung und bleibt für den nächsten Start gespeichert. Ohne Wahl
nimmt Lexmora die erste <i>batchvorl_g.cfg</i>: Ihre eigene im Ordner der Einstellungen, bei
einer installierten Fassung <i>/etc/lexmora/batchvorl_g.cfg</i>, sonst die neben dem
Programm.</p>
<p><b>Achtung:</b> Lexmora schreibt für jeden Lauf die Datei <i>Pellwick.bat</i> in den Ordner
des Taggers. Wenn mehrere Kopien des Programmordners gleichzeitig laufen, braucht jede eine
eigene TreeTagger-Installation und einen neu gewählten Tagger-Pfad.</p>
<p><b>2. Ein Korpus taggen und zusammenfügen</b></p>
<ol>
<li>Wählen Sie auf der Seite <b>Source</b> den Ordner mit den Textdateien (*.txt). Ein Klick
auf eine Datei zeigt ihren Inhalt.</li>
<li>Wählen Sie den Zielordner mit <b>Open folder</b> oder übernehmen Sie mit <b>= source
directory</b> den Quellordner. Mit <b>Save tagged files in subdirectory</b> landen die
getaggten Listen in einem datierten Unterordner <i>tagged_cl_…</i> des Quellordners.</li>
<li><b>&gt;&gt; Tag options</b> führt zur Seite mit den Optionen.</li>
<li><b>Only generate TreeTagger-Outputfiles</b> erzeugt nur die getaggten Listen.
<b>Generate plain texts with following POS-options</b> fügt jede Liste danach wieder zu
einer Textzeile zusammen, im Ordner <i>tagged_plaintext_…</i>, jede Datei mit dem Präfix
<i>tf_</i>.</li>
<li>In der Tabelle legen Sie für jedes STTS-Tag fest, wie seine Wörter geschrieben werden;
ein nicht angekreuztes Tag wird ausgelassen.</li>
<li><b>Preview</b> zeigt die ersten Zeilen der ersten Datei vorher und nachher,
<b>Tag and recombine corpus</b> startet den Lauf, <b>Cancel</b> hält ihn nach der
laufenden Datei an; ein zweites <b>Cancel</b> bietet an, den Tagger sofort zu beenden. Ein
abgebrochener Lauf kann beim nächsten Start fortgesetzt werden: dann werden nur die Dateien
ohne Liste getaggt.</li>
</ol>
<p>Die Seite <b>Outputs</b> wählt, was ein Lauf außer den Texten schreibt (vertikaler Text,
CoNLL-U, Metadaten aus einer CSV-Datei), ob Absätze und Markup erhalten bleiben, ob
Unterordner mitgelesen werden, und wie viele Tagger gleichzeitig laufen; <b>Tag small texts
together</b> beschleunigt Korpora aus vielen kleinen Texten. Die Seite <b>Statistics</b>
zeigt nach einem Lauf, was die Listen enthalten: Tokens je Tag (Tags, die die Tabelle nicht
kennt, sind markiert: ihre Wörter fehlen in den Texten), Häufigkeitslisten und die Texte.</p>
<p>Eine getaggte Liste enthält je Zeile Wort, Tag und Lemma, durch Tabulatoren getrennt:</p>
<pre>Katzen   NN      Katze
schliefen VVFIN  schlafen
Weiden   NN      Weide|Weiden</pre>
<p>Die Ausgabeformen für „Katzen“ (NN): <i>token</i> = Katzen, <i>lemma</i> = Katze,
<i>POS</i> = NN, <i>token_POS</i> = Katzen_NN, <i>lemma_POS</i> = Katze_NN.</p>
<p><b>Single update</b>: Doppelklick auf eine Zeile, Form wählen, <b>Save</b> übernimmt,
<b>Cancel</b> bricht ab. <b>General update</b>: <b>Set</b> setzt alle Zeilen auf die gewählte
Form, <b>Save profile</b> und <b>Load profile</b> speichern und laden die Tabelle. Das
Kontextmenü der Tabelle kreuzt alle Zeilen an oder ab.</p>
<p><b>Token instead &lt;UnKnown&gt; Lemma</b> schreibt bei unbekannten Lemmata das Wort,
<b>Conserve numbers</b> schreibt bei Zahlen das Wort statt @card@ oder @ord@, und das
Zeichen <b>µ</b> ersetzt auf Wunsch das „|“ zwischen mehreren Lemmata. <b>Delete temp tag
lists after recombining corpora</b> löscht die datierten Listen nach dem Zusammenfügen.</p>
<p><b>3. Rückmeldungen</b></p>
<p>Fehler gefunden, eine Idee oder eine Frage? Wir freuen uns über jede Rückmeldung zu
Lexmora.</p>
)";

// Plain text, so markup would show up literally. The compiler joins the adjacent pieces without
// adding anything: a line ends only where \n is written, and the last sentence runs on because its
// first piece ends in a blank, giving "into full-text corpora". The version stands twice, in the
// heading and in the line below it, and both have to be changed together.
const char* const kAboutText =
    "LEXMORA 1.5 ALPHA\n"
    "\n"
    "Version 1.5 (alpha)\n"
    "\n"
    "Entwickelt vom Lexmora-Team.\n"
    "TreeTagger ist ein eigenständiges Programm\n"
    "mit eigener Lizenz.\n"
    "\n"
    "Lexmora tags German text corpora with TreeTagger and recombines the tagged texts into "
    "full-text corpora.";

const char* const kLicenceText =
    "Lizenz (MIT)\n"
    "\n"
    "Copyright (c) 2026 das Lexmora-Team\n"
    "\n"
    "Hiermit wird jeder Person, die eine Kopie dieser Software und der zugehörigen "
    "Dokumentation (die „Software“) erhält, unentgeltlich die Erlaubnis erteilt, ohne "
    "Einschränkung mit der Software zu handeln, einschließlich des Rechts, sie zu benutzen, "
    "zu kopieren, zu verändern, zusammenzuführen, zu veröffentlichen, zu verbreiten, "
    "unterzulizenzieren und/oder zu verkaufen, und Personen, denen die Software überlassen "
    "wird, dies ebenfalls zu gestatten, unter folgenden Bedingungen:\n"
    "\n"
    "Der obige Urheberrechtsvermerk und dieser Erlaubnisvermerk sind allen Kopien oder "
    "wesentlichen Teilen der Software beizulegen.\n"
    "\n"
    "DIE SOFTWARE WIRD OHNE JEDE AUSDRÜCKLICHE ODER STILLSCHWEIGENDE GEWÄHRLEISTUNG "
    "BEREITGESTELLT, EINSCHLIESSLICH DER GEWÄHRLEISTUNG DER MARKTGÄNGIGKEIT, DER EIGNUNG FÜR "
    "EINEN BESTIMMTEN ZWECK UND DER NICHTVERLETZUNG VON RECHTEN DRITTER. IN KEINEM FALL SIND "
    "DIE AUTOREN ODER URHEBERRECHTSINHABER FÜR ANSPRÜCHE, SCHÄDEN ODER ANDERE "
    "VERPFLICHTUNGEN HAFTBAR, OB AUS EINEM VERTRAG, EINER UNERLAUBTEN HANDLUNG ODER "
    "ANDERWEITIG, DIE SICH AUS DER SOFTWARE, IHRER BENUTZUNG ODER ANDEREN GESCHÄFTEN MIT DER "
    "SOFTWARE ERGEBEN.\n"
    "\n"
    "Maßgeblich ist der englische Originaltext der MIT-Lizenz.";

// Built like the other plain texts, one line per paragraph with \n\n between them. Its facts
// overlap with the guide: that the tokenizer scripts need Perl, that the German parameter file
// uses STTS tags, and that TreeTagger has to be installed separately because it is not included. A
// change to one of these has to be made in both texts, or they contradict each other.
const char* const kTaggerNote =
    "About TreeTagger\n"
    "\n"
    "TreeTagger is a tool for annotating text with part-of-speech and lemma information. "
    "It was developed at a university institute for natural language processing and is "
    "given out free of charge for research, teaching and evaluation.\n"
    "\n"
    "It consists of two programs: a training program, which builds a parameter file for a "
    "language from a lexicon and a manually tagged training corpus, and the tagger itself, "
    "which annotates text with part-of-speech tags and lemmata using such a parameter file. "
    "Its German parameter file uses the STTS tag set.\n"
    "\n"
    "TreeTagger, its tokenizer scripts (which need Perl) and its parameter files are "
    "published on the TreeTagger web pages, together with their licence and installation "
    "notes. Lexmora does not include TreeTagger.";

}  // namespace lexmora
