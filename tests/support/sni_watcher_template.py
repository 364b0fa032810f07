'''A StatusNotifierWatcher stand-in for python3-dbusmock.

Records every item registration (see the mock's GetMethodCalls), and reports a
host as registered unless the parameter "host" is false. SetHostRegistered(b)
on the mock interface changes that and emits the watcher's host signal.
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def register_item(self, service):
    items = self.Get(MAIN_IFACE, 'RegisteredStatusNotifierItems')
    self.Set(MAIN_IFACE, 'RegisteredStatusNotifierItems', dbus.Array(list(items) + [service], signature='s'))
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierItemRegistered', 's', [service])


def load(mock, parameters):
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierItem', 's', '', register_item),
        ('RegisterStatusNotifierHost', 's', '', ''),
    ])
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
        'IsStatusNotifierHostRegistered': dbus.Boolean(parameters.get('host', True)),
        'ProtocolVersion': dbus.Int32(0),
    }, signature='sv'))


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def SetHostRegistered(self, registered):
    '''Makes a host come or go, as a panel starting or ending would.'''
    self.Set(MAIN_IFACE, 'IsStatusNotifierHostRegistered', dbus.Boolean(registered))
    signal = 'StatusNotifierHostRegistered' if registered else 'StatusNotifierHostUnregistered'
    self.EmitSignal(MAIN_IFACE, signal, '', [])
