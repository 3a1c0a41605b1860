#!/usr/bin/perl
# Lexmora demo tokenizer: writes the tokens of a German text one per line.
#   perl tokenize.pl [-a ABBREVIATIONS] [FILE]
# Punctuation is split from words; abbreviations listed in the -a file, numbers, dates
# ("15.12.2026") and ordinals ("3.") stay whole; lines like <p> pass as one token.
# A text that is well-formed UTF-8 is read as UTF-8, a character being a lead byte with
# its continuation bytes; any other text is ANSI (Windows-1252), one byte a character.
# Tokens keep the text's bytes; a UTF-8 byte-order mark is written first, as read.
# The text is read a line at a time, twice (whether it is UTF-8 is known only at its end),
# so memory stays flat however long it is; standard input is kept in a temporary file.
# No modules are loaded, not even strict and warnings: Perl starts anew for every file
# tagged and they would cost more than tokenizing a short text. The tests run the script
# under both.

my %abbreviation;
my @files;
while (@ARGV) {
  my $arg = shift @ARGV;
  if ($arg eq '-a') {
    my $list = shift @ARGV;
    die "tokenize.pl: -a needs a file\n" unless defined $list;
    open(my $in, '<:raw', $list) or die "tokenize.pl: can't open $list: $!\n";
    while (my $line = <$in>) {
      $line =~ s/[\r\n]+$//;
      $abbreviation{$line} = 1 if length $line;
    }
    close $in;
  } elsif ($arg =~ /^-[efiz]$/) {
    # language switches of other tokenizers: accepted, German is all this one knows
  } else {
    push @files, $arg;
  }
}

my $in;
if (@files) {
  open($in, '<:raw', $files[0]) or die "tokenize.pl: can't open $files[0]: $!\n";
} else {
  open($in, '+>:raw', undef) or die "tokenize.pl: can't make a temporary file: $!\n";
  binmode STDIN;
  while (read(STDIN, my $block, 1 << 16)) {
    print $in $block;
  }
  seek($in, 0, 0) or die "tokenize.pl: can't read standard input again: $!\n";
}
binmode STDOUT;

# Well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above
# U+10FFFF), one character at a time; tokenize.cpp checks with the same table. No
# character holds a line feed, so the lines can be checked one by one.
my $utf8char = qr/[\x00-\x7F]|[\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]
  |[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}|\xED[\x80-\x9F][\x80-\xBF]
  |\xF0[\x90-\xBF][\x80-\xBF]{2}|[\xF1-\xF3][\x80-\xBF]{3}|\xF4[\x80-\x8F][\x80-\xBF]{2}/x;
my $utf8 = 1;
my $first = 1;
while (my $line = <$in>) {
  $line =~ s/^\xEF\xBB\xBF// if $first;
  $first = 0;
  1 while $line =~ /\G(?:[\x00-\x7F]++|$utf8char)/gc;
  if ((pos($line) // 0) != length $line) {
    $utf8 = 0;
    last;
  }
}
seek($in, 0, 0) or die "tokenize.pl: can't read the text again: $!\n";

# Quotes, brackets and dashes („ … ‚ ‘ ’ “ ” – — « » and ASCII ones). In UTF-8 each
# begins with ASCII or a lead byte, so it matches whole characters only; reading a UTF-8
# text as ANSI would split a dash or a guillemet in two, as their last bytes are ANSI
# quotes.
my $punct = $utf8
  ? qr/["'()\[\]{}<>,;:!?.\/]|\xE2\x80[\x93\x94\x98\x99\x9A\x9C\x9D\x9E\xA6]|\xC2[\xAB\xBB]/
  : qr/[\x82\x84\x85\x91-\x94\x96\x97\xAB\xBB"'()\[\]{}<>,;:!?.\/]/;

$first = 1;
while (my $line = <$in>) {
  if ($first && $line =~ s/^\xEF\xBB\xBF//) {
    print "\xEF\xBB\xBF";
  }
  $first = 0;
  Tokenize($_) for split /\s+/, $line;
}

sub Tokenize {
  my ($chunk) = @_;
  return unless length $chunk;
  if ($chunk =~ /^<[^>]*>$/) {
    print "$chunk\n";
    return;
  }
  my @tail;
  while (length $chunk) {
    last if $abbreviation{$chunk};
    last if $chunk =~ /^\d+(?:[.,]\d+)*\.?$/;  # 3,5 - 15.12.2026 - 3.
    if ($chunk =~ /^($punct)(.+)$/s) {
      print "$1\n";
      $chunk = $2;
    } elsif ($chunk =~ /^(.+?)(\.\.\.|$punct)$/s) {
      unshift @tail, $2;
      $chunk = $1;
    } else {
      last;
    }
  }
  print "$chunk\n" if length $chunk;
  print "$_\n" for @tail;
}
