// The Proxy part of the settings: the desktop's own proxy, one typed in
// here with the hosts to reach directly, or none. A manual choice is saved
// once it has an address; the core checks the address and answers what it
// kept, which the view then shows. One group serves two views: the settings
// view, and the sign-in view's, since a proxy that cannot be reached blocks
// the sign-in the other settings need.
const element = (id) => document.getElementById(id);
const MODES = ['system', 'manual', 'none'];

let onChosen = () => {};

function chosenMode() {
  return MODES.find((mode) => element(`proxy-mode-${mode}`).checked) ?? 'system';
}

function showManualFields(mode) {
  element('proxy-manual-fields').hidden = mode !== 'manual';
}

export function showProxyChoice(proxy) {
  const mode = MODES.includes(proxy?.mode) ? proxy.mode : 'system';
  for (const each of MODES) element(`proxy-mode-${each}`).checked = each === mode;
  element('proxy-url').value = proxy?.url ?? '';
  element('proxy-no-proxy').value = proxy?.noProxy ?? '';
  showManualFields(mode);
}

// An empty text hides the line.
export function showProxyError(text) {
  const line = element('proxy-error');
  line.textContent = text;
  line.hidden = text === '';
}

// Puts the group at the end of `view`; `onChange(proxy)` saves a choice
// made there.
export function placeProxyGroup(view, onChange) {
  view.append(element('proxy-group'));
  onChosen = onChange;
}

function choiceShown() {
  return {
    mode: chosenMode(),
    url: element('proxy-url').value.trim(),
    noProxy: element('proxy-no-proxy').value.trim(),
  };
}

function send() {
  const proxy = choiceShown();
  if (proxy.mode === 'manual' && proxy.url === '') return;
  onChosen(proxy);
}

export function registerProxySettings() {
  for (const mode of MODES) {
    element(`proxy-mode-${mode}`).addEventListener('change', () => {
      // The focus stays with the choices, so that the arrow keys still go
      // on to the next one; the address field follows them in Tab order.
      showManualFields(mode);
      send();
    });
  }
  // On leaving the field or on Enter, not on every key: a half-typed
  // address is no choice yet.
  element('proxy-url').addEventListener('change', send);
  element('proxy-no-proxy').addEventListener('change', send);
}
