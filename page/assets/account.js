// Which account's session the page works in. Work begun for one account,
// such as a restore of its unsent files, may answer after that account has
// gone; it compares the session generation it began in with the current
// one, which every end of an account's session moves on.
let generation = 0;

export function accountGeneration() {
  return generation;
}

export function accountSignedOut() {
  generation += 1;
}
