// Stands in until the real page lands: one button that calls the core.
const status = document.getElementById('status-text');
const show = (value) => { status.textContent = JSON.stringify(value); };

document.getElementById('check-session').addEventListener('click', () => {
  window.corvaneBridge.invoke('check_session', {}).then(show, show);
});
