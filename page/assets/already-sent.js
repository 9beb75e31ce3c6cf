// The words for a file the core did not send again: this account had sent
// the same content to the same graph before. A batch's row, its summary
// and the history say it alike, so that the user recognises it.

// 'already in Research'; 'already sent' when the core named no graph.
export function alreadyInPhrase(graphName) {
  return graphName ? `already in ${graphName}` : 'already sent';
}

// The same words starting a line: 'Already in Research'.
export function alreadyInLabel(graphName) {
  const phrase = alreadyInPhrase(graphName);
  return phrase[0].toUpperCase() + phrase.slice(1);
}
